#!/usr/bin/env bash
# Installs, builds in Debug with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs the whole CTest suite, then runs each fuzz target briefly on its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh debug
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/debug --output-on-failure -j "$(nproc)" --timeout 300

bash scripts/setup.sh fuzz
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="fuzz/corpus/${name#fuzz_}"
  work="$(mktemp -d)"
  cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  echo "fuzzing $name for 10 s"
  "$target" -max_total_time=10 -max_len=4096 -rss_limit_mb=2048 "$work" 2>&1 | tail -n 2
  rm -rf "$work"
done
