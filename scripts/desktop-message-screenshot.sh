#!/usr/bin/env bash
# Photographs a message delivered by the plug-in to the desktop of a login
# session: Xvfb with openbox, a session of the account "nobody" whose process
# carries the display, and SEND_MESSAGE through the built Vantor.so (as
# vantor-list runs it). Needs root (it makes the login session).
# Output: the path given, or docs/screenshots/13-desktop-message.png.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/screenshots/13-desktop-message.png}"
[ "$(id -u)" = 0 ] || { echo "desktop-message-screenshot: run as root" >&2; exit 1; }

cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j2 --target vantor-list Vantor
mkdir -p "$(dirname "$out")"

work=$(mktemp -d /tmp/tessaline-desktop-shot.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 720x400x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"
DISPLAY="$display" openbox --sm-disable --startup "touch $work/openbox" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 300); do [ -e "$work/openbox" ] && break; sleep 0.1; done

# A login session of nobody: the login uid gives it a session id of its own.
sh -c 'echo 65534 >/proc/self/loginuid && cat /proc/self/sessionid >"$1" &&
  exec setpriv --reuid=65534 --regid=65534 --clear-groups -- env -i DISPLAY="$2" sleep 120' \
  session "$work/session" "$display" &
pids+=($!)
for _ in $(seq 300); do [ -s "$work/session" ] && break; sleep 0.1; done

build/vantor-list LocalHost SEND_MESSAGE "SESSION_ID=$(cat "$work/session")" \
  "TITLE=Maintenance" \
  "MESSAGE=The server restarts in ten minutes. Please save your work and log off." >/dev/null
window=$(DISPLAY="$display" timeout 20 xdotool search --sync --name '^Maintenance$' | head -n1)
pids+=("$(DISPLAY="$display" xdotool getwindowpid "$window")")
DISPLAY="$display" xdotool windowmove "$window" 140 120
DISPLAY="$display" import -window root "$out"
echo "desktop-message-screenshot: $out"
