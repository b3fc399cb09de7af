#!/usr/bin/env bash
# Photographs the report view with each kind of entry in a real window under
# Xvfb. Output: the path given, or build/screenshots/report-view.png.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots/report-view.png}"

cmake -S . -B build -G Ninja -DTESSALINE_BENCH=ON >/dev/null
cmake --build build -j2 --target controls_report_showcase
mkdir -p "$(dirname "$out")"

work=$(mktemp -d /tmp/tessaline-report2-shot.XXXXXX)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 30 s for a file to have content.
await_file() {
  for _ in $(seq 300); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  echo "report-screenshot: timed out waiting for $1" >&2
  return 1
}

# Xvfb picks a free display itself and names it on descriptor 3.
Xvfb -displayfd 3 -screen 0 640x640x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
await_file "$work/display"
display=":$(head -n1 "$work/display")"

DISPLAY="$display" QT_QPA_PLATFORM=xcb build/controls_report_showcase --ready "$work/ready" \
  2>"$work/app.log" &
app_pid=$!
await_file "$work/ready"
import -display "$display" -window "$(head -n1 "$work/ready")" "$out"
echo "$out"
