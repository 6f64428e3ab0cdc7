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
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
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

# One key of a target's .options file (nothing when the target has none).
option() {
  [ -f "$1" ] || return 0
  sed -n "s/^[[:space:]]*$2[[:space:]]*=[[:space:]]*//p" "$1" 2>/dev/null | head -n 1
}

# Fuzzes one target; its log is left in $scratch/<name>.log.
fuzz_one() {
  local name="${1#fuzz_}"
  local bin="$tree/fuzz/fuzz_$name"
  local opts="$bin.options"
  local work="$scratch/$name"
  local crashes="$tree/fuzz/crashes/$name"
  if [ ! -x "$bin" ]; then
    echo "== $name: no such target ($bin)"
    return 1
  fi
  mkdir -p "$work" "$crashes"
  local args=(-rss_limit_mb=2048 -timeout=25 -print_final_stats=1 "-artifact_prefix=$crashes/")
  local max_len dict
  max_len="$(option "$opts" max_len)"
  dict="$(option "$opts" dict)"
  [ -n "$max_len" ] && args+=("-max_len=$max_len")
  [ -n "$dict" ] && args+=("-dict=$(dirname "$bin")/$dict")
  if [ -n "$seconds" ]; then args+=("-max_total_time=$seconds"); else args+=("-runs=$runs"); fi
  "$bin" "${args[@]}" "$work" "fuzz/corpus/$name" > "$scratch/$name.log" 2>&1 &
  local child=$!
  # Stopped when another target crashed.
  trap 'kill "$child" 2>/dev/null; exit 143' TERM
  if wait "$child"; then
    echo "$name: $(grep -E '^Done|^#[0-9]+.*DONE' "$scratch/$name.log" | tail -n 1)"
    return 0
  fi
  echo "== $name failed"
  grep -E 'ERROR|SUMMARY|#[0-9]+ 0x.* in ' "$scratch/$name.log" | head -n 30 || true
  echo "reproducer: $(grep -o 'Test unit written to .*' "$scratch/$name.log" | sed 's/Test unit written to //' | tail -n 1)"
  echo "full log: $scratch/$name.log"
  return 1
}

scratch="$(mktemp -d "${TMPDIR:-/tmp}/sorv-fuzz.XXXXXX")"
failed=0
pids=()
# Waits for one of the running targets; on a crash, stops the others.
wait_one() {
  local done_pid=""
  if ! wait -n -p done_pid "${pids[@]}"; then
    failed=1
  fi
  local keep=()
  for p in "${pids[@]}"; do [ "$p" != "$done_pid" ] && keep+=("$p"); done
  pids=("${keep[@]}")
  if [ "$failed" = 1 ] && [ ${#pids[@]} -gt 0 ]; then
    kill "${pids[@]}" 2>/dev/null || true
    wait "${pids[@]}" 2>/dev/null || true
    pids=()
  fi
}
for t in "${targets[@]}"; do
  while [ ${#pids[@]} -ge "$jobs" ]; do wait_one; done
  [ "$failed" = 1 ] && break
  fuzz_one "$t" &
  pids+=("$!")
done
while [ ${#pids[@]} -gt 0 ]; do wait_one; done
if [ "$failed" = 1 ]; then
  echo "fuzzing stopped at the first crash; scratch corpus and logs in $scratch" >&2
  exit 1
fi
rm -rf "$scratch"
