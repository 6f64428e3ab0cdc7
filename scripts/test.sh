#!/usr/bin/env bash
# Installs, builds in Debug with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs each fuzz target briefly on its corpus, then the whole CTest suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh debug
bash scripts/setup.sh fuzz

export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  work="$(mktemp -d)"
  cp -r "fuzz/corpus/${name#fuzz_}"/. "$work"/ 2>/dev/null || true
  echo "fuzzing $name for 10 s"
  "$target" -max_total_time=10 -max_len=4096 -rss_limit_mb=2048 "$work" > "$work.log" 2>&1 \
    || { tail -n 40 "$work.log"; exit 1; }
  tail -n 1 "$work.log"
  rm -rf "$work" "$work.log"
done

ctest --test-dir build/debug --output-on-failure -j "$(nproc)" --timeout 300
bash scripts/x11-tests.sh build/debug
