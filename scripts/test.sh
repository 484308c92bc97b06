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

# The wine prefix that cmake/wine-run.sh uses, so that its server is the one stopped at the end.
export WINEPREFIX=${TAVIK_WINEPREFIX:-${WINEPREFIX:-$PWD/build/wineprefix}}
xvfb_pid=
cleanup() {
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

# One virtual display for every Windows program of the run. Xvfb picks a free display number
# and writes it to the pipe once it accepts clients; if it fails, the pipe ends empty.
if [ -z "${DISPLAY:-}" ]; then
    xvfb_dir=$(mktemp -d)
    mkfifo "$xvfb_dir/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$xvfb_dir/display" \
        2>"$xvfb_dir/log" &
    xvfb_pid=$!
    display=$(head -n 1 "$xvfb_dir/display" || true)
    if [ -z "$display" ]; then
        echo "Xvfb did not start:" >&2
        cat "$xvfb_dir/log" >&2
        exit 1
    fi
    rm -rf "$xvfb_dir"
    export DISPLAY=:$display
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

# The releases, packed from the builds above and inspected.
echo "=== packages"
log=$(mktemp)
status=0
bash scripts/check_packages.sh 2>&1 | tee "$log" || status=$?
line=$(grep -E '^packages: [0-9]+ passed, [0-9]+ failed$' "$log" | tail -1 || true)
if [ -n "$line" ]; then
    passed=$((passed + $(sed -E 's/^packages: ([0-9]+) passed.*/\1/' <<<"$line")))
    failed=$((failed + $(sed -E 's/.*passed, ([0-9]+) failed$/\1/' <<<"$line")))
fi
[ "$status" -eq 0 ] || failed=$((failed > 0 ? failed : 1))
summary+=("${line:-packages: no summary}")
rm -f "$log"

echo
printf '%s\n' "${summary[@]}"
echo "tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
