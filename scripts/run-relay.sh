#!/usr/bin/env bash
# Installs what the relay needs (Debian 12, as root or with sudo), builds it
# in Release and starts it in the foreground (Ctrl-C, SIGINT or SIGTERM to
# this script stops everything it started).
#
#   scripts/run-relay.sh             starts the main-server test peer on
#                                    loopback first and links the relay to it
#   scripts/run-relay.sh HOST PORT   links the relay to a real main server; the
#                                    password of SPR is read from the file named
#                                    by SORV_RELAIS_MOT_DE_PASSE (default
#                                    ~/.config/sorv/relais.mdp, one line, chmod 600)
#
# The relay listens for its clients on TCP 49600 and UDP 55300.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 0 ] && [ $# -ne 2 ]; then
  echo "usage: $0 [HOST PORT]" >&2
  exit 2
fi

# SORV_BUILD_DIR: an existing build to run instead (nothing installed or built).
if [ -n "${SORV_BUILD_DIR:-}" ]; then
  build="$SORV_BUILD_DIR"
else
  bash scripts/setup.sh release
  build=build/release
fi
relais="$build/relay/sorv-relay"

if [ $# -eq 2 ]; then
  mdp="${SORV_RELAIS_MOT_DE_PASSE:-$HOME/.config/sorv/relais.mdp}"
  exec "$relais" "$1" "$2" -FichierMotDePasse "$mdp"
fi

work="$(mktemp -d)"
pair_pid=""
relais_pid=""
cleanup() {
  # Closing the peer's input ends it.
  exec 3>&- || true
  [ -n "$pair_pid" ] && wait "$pair_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A signal to this script alone (not to its whole group) reaches the relay
# too; before the relay runs, the script ends and the peer with it.
arreter() {
  if [ -n "$relais_pid" ]; then
    kill -TERM "$relais_pid" 2>/dev/null || true
  else
    exit 143
  fi
}
trap arreter TERM INT

mkfifo "$work/entree"
exec 3<>"$work/entree"
# The peer and the relay must not hold the fifo's writing end themselves.
"$build/tests/peers/sorv_pair_serveur_principal" <"$work/entree" >"$work/pair.txt" 2>&1 3>&- &
pair_pid=$!
port=""
for _ in $(seq 1 100); do
  port="$(sed -n 's/^TCP \([0-9]*\)$/\1/p' "$work/pair.txt" 2>/dev/null | head -n 1)"
  [ -n "$port" ] && break
  kill -0 "$pair_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "the main-server test peer did not start:" >&2
  cat "$work/pair.txt" >&2
  exit 1
fi
echo "Main-server test peer on 127.0.0.1:$port (users SPR / secret-spr, INV, DUPONT / prof)"

# The test peer's supervisor password, in a file only this user reads.
umask 077
printf 'secret-spr\n' >"$work/mdp"
# In the background so that the traps run while it works; a trapped signal
# interrupts wait, which then waits again for the relay's own end.
"$relais" 127.0.0.1 "$port" -FichierMotDePasse "$work/mdp" -Parametres "$work/relais.xcfg" 3>&- &
relais_pid=$!
status=0
while :; do
  wait "$relais_pid" && status=0 || status=$?
  kill -0 "$relais_pid" 2>/dev/null || break
done
exit "$status"
