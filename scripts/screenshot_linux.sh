#!/usr/bin/env bash
# Takes docs/screenshot-linux.png: the Linux dialog after a successful run of the simulated
# device, on the X display (a virtual one of its own when DISPLAY is unset).
# Usage: scripts/screenshot_linux.sh [BUILD_DIR]   (a linux build; default build/linux)
# Needs Xvfb and xdotool.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/linux}
cmake --build "$build" -j2 --target user_folder e2e_grab_window

work=$(mktemp -d)
xvfb=""
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 600); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "Xvfb did not start within a minute" >&2; exit 1; }
    export DISPLAY=:$(cat "$work/display")
fi

cp -r "$build/user-folder" "$work/folder"
rm -rf "$work/folder/fastboot/calls.log" "$work/folder/fastboot/state"
(cd "$work/folder" && QT_QPA_PLATFORM=xcb exec ./tavik-recovery) &
app=$!
# xdotool's --sync waits without a limit: every wait here has one. --all: every condition.
window=$(timeout 60 xdotool search --sync --all --onlyvisible --pid "$app" \
    --name '^Tavik QM Recovery Tool ' | head -n 1)
[ -n "$window" ] || { echo "the program's window did not show within a minute" >&2; exit 1; }
timeout 60 xdotool windowfocus --sync "$window" key Return ||
    { echo "the program's window did not take the keyboard within a minute" >&2; exit 1; }

# The run ends with its second reboot.
calls=$work/folder/fastboot/calls.log
for _ in $(seq 600); do
    [ "$(grep -c ' reboot$' "$calls" 2>/dev/null || true)" = 2 ] && break
    kill -0 "$app" 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
    sleep 0.1
done
[ "$(grep -c ' reboot$' "$calls" 2>/dev/null || true)" = 2 ] ||
    { echo "the run did not end within a minute" >&2; exit 1; }
sleep 1  # let the last text and paint reach the screen
mkdir -p "$root/docs"
"$build/tests/e2e/e2e_grab_window" "$window" "$root/docs/screenshot-linux.png"
xdotool key Escape
for _ in $(seq 600); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app" 2>/dev/null && { echo "the program did not end within a minute" >&2; exit 1; }
wait "$app" || true
app=""
echo "wrote $root/docs/screenshot-linux.png"
