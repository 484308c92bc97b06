#!/usr/bin/env bash
# Sets up, builds every preset and runs every test: native, both sanitizers, the Windows
# builds under wine64 (64-bit) and by inspection (32-bit).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh

jobs=$(nproc)
passed=0
failed=0
summary=()

# One virtual display for every Windows program of the run.
if [ -z "${DISPLAY:-}" ]; then
    display=:$((90 + RANDOM % 100))
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true; /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
    export DISPLAY=$display
fi

run_preset() {
    local preset=$1 log
    echo "=== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"$jobs"
    log=$(mktemp)
    local status=0
    ctest --preset "$preset" 2>&1 | tee "$log" || status=$?
    local line
    line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1 || true)
    if [ -n "$line" ]; then
        local total bad
        total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
        bad=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$line")
        passed=$((passed + total - bad))
        failed=$((failed + bad))
    else
        failed=$((failed + 1))
    fi
    [ "$status" -eq 0 ] || failed=$((failed > 0 ? failed : 1))
    summary+=("$preset: ${line:-no test summary}")
    rm -f "$log"
}

for preset in linux sanitize-thread sanitize-address windows-x64 windows-x86; do
    run_preset "$preset"
done

echo
printf '%s\n' "${summary[@]}"
echo "tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
