#!/usr/bin/env bash
# Runs the window tests labelled x11 under Xvfb with a window manager
# (openbox): what the offscreen platform cannot show (shaped top-level
# windows, pop-ups, window moves). Usage: scripts/x11-tests.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/debug}"

for tool in Xvfb openbox; do
  command -v "$tool" > /dev/null || { echo "x11 tests: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2> /dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# 96 dpi, 24-bit colour, as the rendering of the tests expects. Xvfb picks
# a free display itself and names it once it accepts connections, so runs
# side by side never race for one number.
Xvfb -displayfd 3 -screen 0 1280x800x24 -dpi 96 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2> /dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
[ -s "$work/display" ] || { echo "x11 tests: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

# The window manager is ready once it announces itself on the root window;
# without xprop, give it a moment. On a loaded machine it may fail to open
# a display that has just come up: it is started again, a few times.
for essai in 1 2 3 4 5; do
  HOME="$work" openbox --sm-disable > "$work/openbox.log" 2>&1 &
  wm_pid=$!
  if command -v xprop > /dev/null; then
    for _ in $(seq 1 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id" && break
      kill -0 "$wm_pid" 2> /dev/null || break
      sleep 0.05
    done
  else
    sleep 0.5
  fi
  kill -0 "$wm_pid" 2> /dev/null && break
  wm_pid=""
  sleep 0.5
done
[ -n "$wm_pid" ] || { cat "$work/openbox.log" >&2; exit 1; }

export LSAN_OPTIONS="suppressions=$PWD/tests/ui/support/lsan-x11.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
QT_QPA_PLATFORM=xcb ctest --test-dir "$build" -L x11 --output-on-failure --timeout 120
