#!/usr/bin/env bash
# Runs every fuzz target (or those named) on its seed corpus, each for a
# number of runs or a time, with its own max_len and dictionary, and stops at
# the first crash with its reproducer. New corpus entries go to a scratch
# folder, never into fuzz/corpus.
#
#   scripts/fuzz.sh [-r RUNS | -t SECONDS] [-j JOBS] [--no-build] [TARGET...]
#
#   -r RUNS      runs per target (default 1000000)
#   -t SECONDS   time per target instead of a number of runs
#   -j JOBS      targets fuzzed at once (default 1)
#   --no-build   use the build as it is (build/debug, or SORV_BUILD_DIR)
# Reproducers are kept in build/debug/fuzz/crashes/<target>/; replay one with
#   build/debug/fuzz/fuzz_<target> <file>
# Each target's temporary folder is inside the scratch folder. A crash keeps
# the scratch folder with its logs and names it; any other end, Ctrl-C and
# SIGTERM included, stops the targets and removes it.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=1000000
seconds=""
jobs=1
build=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -r) runs="$2"; seconds=""; shift 2 ;;
    -t) seconds="$2"; shift 2 ;;
    -j) jobs="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

[ "$build" = 1 ] && bash scripts/setup.sh fuzz
tree="${SORV_BUILD_DIR:-build/debug}"

if [ ${#targets[@]} -eq 0 ]; then
  for t in "$tree"/fuzz/fuzz_*; do
    [ -x "$t" ] && [ -f "$t" ] && targets+=("$(basename "$t")")
  done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen

# libFuzzer's exit status when SIGINT or SIGTERM stopped it (fixed, no flag).
interrupted=72

# One key of a target's .options file (nothing when the target has none).
option() {
  [ -f "$1" ] || return 0
  sed -n "s/^[[:space:]]*$2[[:space:]]*=[[:space:]]*//p" "$1" 2>/dev/null | head -n 1
}

scratch=""
failed=0
pids=()
declare -A names=()
stop=""

# Stops the targets still running and waits for them, so that none writes
# into the scratch folder once it is removed. Running jobs only: a reaped
# one's pid may already belong to another process. libFuzzer's SIGTERM
# handler allocates, so one caught in the sanitizer's leak check at exit
# deadlocks: a target still there after 5 s is killed.
stop_targets() {
  local running deadline
  running="$(jobs -pr)"
  # shellcheck disable=SC2086
  [ -z "$running" ] || kill $running 2>/dev/null || true
  deadline=$(( ${EPOCHREALTIME/[.,]/} + 5000000 ))
  while [ -n "$(jobs -pr)" ] && [ "${EPOCHREALTIME/[.,]/}" -lt "$deadline" ]; do
    sleep 0.1
  done
  running="$(jobs -pr)"
  # shellcheck disable=SC2086
  [ -z "$running" ] || kill -KILL $running 2>/dev/null || true
  wait 2>/dev/null || true
}

# Whatever ends the script: a crash keeps the scratch folder, any other end
# removes it. Further signals are ignored so that the wait is not cut short.
finish() {
  local status=$?
  trap '' INT TERM HUP
  stop_targets
  if [ -n "$scratch" ]; then
    if [ "$failed" = 1 ]; then
      echo "fuzzing stopped at the first crash; scratch corpus and logs in $scratch" >&2
    else
      rm -rf "$scratch" || true
    fi
  fi
  # Ends by the signal itself, so that a calling shell sees it (a loop
  # stops on Ctrl-C); the status stays when the signal was ignored on entry.
  if [ -n "$stop" ]; then
    trap - "$stop"
    kill -s "$stop" $$ || true
  fi
  exit "$status"
}
# A signal only notes itself; the run ends at the next check_stop. Exiting
# inside the trap could leave behind the process of a command substitution
# being read (and mktemp's folder). A signal to the process group reaches
# the targets too, one to this script alone does not: finish stops them.
check_stop() {
  [ -n "$stop" ] || return 0
  echo "fuzzing stopped by SIG$stop" >&2 || true
  case "$stop" in
    HUP) exit 129 ;;
    INT) exit 130 ;;
    *) exit 143 ;;
  esac
}
trap finish EXIT
trap '[ -n "$stop" ] || stop=HUP' HUP
trap '[ -n "$stop" ] || stop=INT' INT
trap '[ -n "$stop" ] || stop=TERM' TERM

scratch="$(mktemp -d "${TMPDIR:-/tmp}/sorv-fuzz.XXXXXX")"
check_stop

# Starts one target in the background; its log goes to $scratch/<name>.log.
# A missing target ends the run as a crash does.
start_one() {
  local name="${1#fuzz_}"
  local bin="$tree/fuzz/fuzz_$name"
  local opts="$bin.options"
  local work="$scratch/$name"
  local crashes="$tree/fuzz/crashes/$name"
  if [ ! -x "$bin" ]; then
    echo "== $name: no such target ($bin)"
    failed=1
    exit 1
  fi
  mkdir -p "$work" "$scratch/$name.tmp" "$crashes"
  local args=(-rss_limit_mb=2048 -timeout=25 -print_final_stats=1 "-artifact_prefix=$crashes/")
  local max_len dict
  max_len="$(option "$opts" max_len)"
  dict="$(option "$opts" dict)"
  [ -n "$max_len" ] && args+=("-max_len=$max_len")
  [ -n "$dict" ] && args+=("-dict=$(dirname "$bin")/$dict")
  if [ -n "$seconds" ]; then args+=("-max_total_time=$seconds"); else args+=("-runs=$runs"); fi
  # libFuzzer ends with _Exit on a crash, a timeout or a signal, so the
  # target's own folders outlive it: they stay inside the scratch folder.
  TMPDIR="$scratch/$name.tmp" "$bin" "${args[@]}" "$work" "fuzz/corpus/$name" > "$scratch/$name.log" 2>&1 &
  pids+=("$!")
  names[$!]="$name"
  check_stop
}

# Waits for one of the running targets and reports it; a crash ends the run.
wait_one() {
  local done_pid="" status=0
  # A trapped signal cuts the wait short, with no pid.
  wait -n -p done_pid "${pids[@]}" || status=$?
  check_stop
  if [ -z "$done_pid" ]; then
    [ "$status" = 127 ] && pids=()
    return 0
  fi
  local keep=()
  for p in "${pids[@]}"; do [ "$p" != "$done_pid" ] && keep+=("$p"); done
  pids=("${keep[@]}")
  local name="${names[$done_pid]}"
  local log="$scratch/$name.log"
  case "$status" in
    0)
      echo "$name: $(grep -E '^Done|^#[0-9]+.*DONE' "$log" | tail -n 1)"
      check_stop
      return 0 ;;
    "$interrupted"|130|143)
      # Stopped from outside, not a finding: the run stops as if it were.
      echo "== $name was stopped by a signal"
      exit 143 ;;
  esac
  failed=1
  echo "== $name failed"
  grep -E 'ERROR|SUMMARY|#[0-9]+ 0x.* in ' "$log" | head -n 30 || true
  echo "reproducer: $(grep -o 'Test unit written to .*' "$log" | sed 's/Test unit written to //' | tail -n 1)"
  echo "full log: $log"
  exit 1
}

for t in "${targets[@]}"; do
  while [ ${#pids[@]} -ge "$jobs" ]; do wait_one; done
  start_one "$t"
done
while [ ${#pids[@]} -gt 0 ]; do wait_one; done
