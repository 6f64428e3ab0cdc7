#!/usr/bin/env bash
# Installs, builds one clang tree in Debug with AddressSanitizer and
# UndefinedBehaviorSanitizer that holds both the tests and the fuzz targets,
# runs each fuzz target for 10 s on its seed corpus (scripts/fuzz.sh), then
# the whole CTest suite, then the window tests under Xvfb. At the end it
# prints each phase's wall time and CPU time (user + system).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="$(nproc)"
budget=()
# CPU seconds (user + system) of this script's finished children so far.
cpu_children() {
  local stat
  stat="$(cat /proc/$$/stat)"
  stat="${stat##*) }"
  # After the command name the fields start at the third: cutime is the 16th, cstime the 17th.
  read -r -a f <<< "$stat"
  echo $(( f[13] + f[14] ))
}
phase() {
  local name="$1"
  shift
  local t0 c0 t1 c1
  t0="$(date +%s.%N)"
  c0="$(cpu_children)"
  "$@"
  t1="$(date +%s.%N)"
  c1="$(cpu_children)"
  budget+=("$(awk -v n="$name" -v t0="$t0" -v t1="$t1" -v c="$(( c1 - c0 ))" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%-8s %7.1f min wall %7.1f min CPU (user + system)", n, (t1 - t0) / 60, c / hz / 60 }')")
}
report() {
  echo
  echo "== CI budget ($(nproc) cores)"
  [ ${#budget[@]} -gt 0 ] && printf '%s\n' "${budget[@]}"
  awk -v t0="$start" -v t1="$(date +%s.%N)" -v c="$(cpu_children)" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%-8s %7.1f min wall %7.1f min CPU (user + system)\n", "total", (t1 - t0) / 60, c / hz / 60 }'
}
start="$(date +%s.%N)"
# Qt's runtime folder, else it makes one of its own in the temporary folder
# and leaves it there.
export XDG_RUNTIME_DIR="$(mktemp -d)"
finish() {
  local status=$?
  rm -rf "$XDG_RUNTIME_DIR"
  report
  return $status
}
trap finish EXIT

export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

phase install bash scripts/setup.sh install
phase build bash scripts/setup.sh debug
# Each fuzz target for 10 s on its seed corpus, one per core at a time.
phase fuzz bash scripts/fuzz.sh --no-build -t 10 -j "$jobs"
phase tests ctest --test-dir build/debug --output-on-failure -j "$jobs" --timeout 600 -LE x11
phase x11 bash scripts/x11-tests.sh build/debug
