#!/usr/bin/env bash
# Installs, builds in Debug with AddressSanitizer and UndefinedBehaviorSanitizer
# and the fuzz targets with clang, runs each fuzz target for 10 s on its seed
# corpus (scripts/fuzz.sh), then the whole CTest suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh debug
bash scripts/setup.sh fuzz

export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

# Each fuzz target for 10 s on its seed corpus, one per core at a time.
bash scripts/fuzz.sh --no-build -t 10 -j "$(nproc)"

ctest --test-dir build/debug --output-on-failure -j "$(nproc)" --timeout 300
bash scripts/x11-tests.sh build/debug
