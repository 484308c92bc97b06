#!/usr/bin/env bash
# Takes docs/screenshot.png: the dialog after a successful run, on a virtual display.
# Usage: scripts/screenshot.sh [BUILD_DIR]   (a windows-x64 build; default build/windows-x64)
# Needs Xvfb and ImageMagick's import.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/windows-x64}
cmake --build "$build" -j2 --target e2e_screenshot_run

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1

mkfifo "$work/in"
DISPLAY=$display "$root/cmake/wine-run.sh" "$build/tests/e2e/e2e_screenshot_run.exe" \
    <"$work/in" >"$work/out" 2>/dev/null &
runner=$!
exec 3>"$work/in"
for _ in $(seq 240); do
    grep -q '^READY' "$work/out" && break
    kill -0 "$runner" 2>/dev/null || { echo "the run did not complete" >&2; exit 1; }
    sleep 0.5
done
read -r _ left top right bottom < <(grep '^READY' "$work/out" | tr -d '\r')
sleep 1  # let the last paint reach the screen
mkdir -p "$root/docs"
DISPLAY=$display import -window root \
    -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$root/docs/screenshot.png"
echo >&3
exec 3>&-
wait "$runner"
echo "wrote $root/docs/screenshot.png"
