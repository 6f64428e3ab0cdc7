#!/usr/bin/env bash
# scripts/run-relay.sh against an existing build: SIGTERM, then SIGINT, sent
# to the script alone (not to its group) must end every process it started.
#   arret-run-relay.sh SCRIPT BUILD_DIR
set -u
script="$1"
build="$2"
dossier="$(mktemp -d)"
trap 'rm -rf "$dossier"' EXIT
for v in XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_DIRS HOME TMPDIR; do
  mkdir -p "$dossier/$v"
  export "$v=$dossier/$v"
done
export SORV_BUILD_DIR="$build"
export SORV_SYSLOG_SOCKET="$dossier/pas-de-syslog"
export SORV_REGISTRE_UTILISATEUR="$dossier/registre-utilisateur"
export SORV_REGISTRE_MACHINE="$dossier/registre-machine"
export QT_QPA_PLATFORM=offscreen
unset NOTIFY_SOCKET INVOCATION_ID CREDENTIALS_DIRECTORY

# Polls (a tenth of a second apart) until the command succeeds; false after
# a minute, which only a broken run reaches.
attendre() {
  for _ in $(seq 1 600); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
relais_present() { pgrep -g "$1" -x sorv-relay >/dev/null; }
fini() { ! kill -0 "$1" 2>/dev/null; }

# Job control: the script gets its own process group, so that whatever it
# started can be found afterwards, and SIGINT is not ignored in it as it
# would be in a background command of a plain script.
set -m
echec=0
for signal in TERM INT; do
  bash "$script" >"$dossier/sortie.$signal" 2>&1 &
  pid=$!
  if ! attendre relais_present "$pid"; then
    echo "SIG$signal: the relay did not start:" >&2
    cat "$dossier/sortie.$signal" >&2
    echec=1
  fi
  kill -"$signal" "$pid"
  if ! attendre fini "$pid"; then
    echo "SIG$signal: the script is still running" >&2
    echec=1
  fi
  restes="$(pgrep -g "$pid")"
  if [ -n "$restes" ]; then
    echo "SIG$signal: still running:" >&2
    ps -o pid=,args= -p "$(echo $restes | tr ' ' ',')" >&2
    for r in $restes; do kill -KILL "$r" 2>/dev/null; done
    echec=1
  fi
  wait "$pid" 2>/dev/null
done
exit "$echec"
