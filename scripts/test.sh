#!/usr/bin/env bash
# Sets up, builds every preset and runs every test: native, both sanitizers, the Windows
# builds under wine64 (64-bit) and by inspection (32-bit), the fuzz targets, and the releases.
# The builds run one after another on every core; each preset's tests start once its build is
# done and run beside the next build, since they mostly wait on processes, pipes and clocks.
# The summary gives each preset's build and test time and its passed, failed and skipped tests.
#
#   scripts/test.sh                       everything, as CI runs it
#   scripts/test.sh PRESET...             those presets only, with the same summary; the
#                                         releases too when linux and both Windows builds
#                                         are among them
#   scripts/test.sh --under-load PRESET   builds PRESET, then runs its tests while every core
#                                         is kept busy, with twice as many test jobs as cores
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# The Windows tests first: they run one at a time and take longest. The fuzz targets are
# built and run in sanitize-address, whose sanitizers they need; the fuzz preset, which builds
# them alone, is scripts/fuzz.sh's.
all_presets=(windows-x64 linux sanitize-thread sanitize-address windows-x86)
usage() {
    echo "usage: scripts/test.sh [PRESET...] | --under-load PRESET" >&2
    echo "presets: ${all_presets[*]}" >&2
    exit 2
}
known() { [[ " ${all_presets[*]} " == *" $1 "* ]]; }

load_preset=
presets=("${all_presets[@]}")
if [ "${1:-}" = --under-load ]; then
    load_preset=${2:-}
    if [ $# -ne 2 ] || ! grep -q "\"name\": \"$load_preset\"" CMakePresets.json; then
        usage
    fi
elif [ $# -gt 0 ]; then
    for preset in "$@"; do known "$preset" || usage; done
    # In the order of the whole run, each once.
    presets=()
    for preset in "${all_presets[@]}"; do
        [[ " $* " == *" $preset "* ]] && presets+=("$preset")
    done
fi
# The releases are packed from the linux and both Windows builds.
packages=no
if [[ " ${presets[*]} " == *" linux "* && " ${presets[*]} " == *" windows-x64 "* &&
    " ${presets[*]} " == *" windows-x86 "* ]]; then
    packages=yes
fi
bash scripts/setup.sh

started=$(date +%s)
cores=$(nproc)

# The builds use ccache where it is installed (CMakeLists.txt), keeping its cache in CCACHE_DIR
# (ccache's own default: ~/.cache/ccache); paths inside the clone hash alike in every clone.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}

# The wine prefix that cmake/wine-run.sh uses, so that its server is the one stopped at the end.
export WINEPREFIX=${TAVIK_WINEPREFIX:-${WINEPREFIX:-$PWD/build/wineprefix}}
logs=$(mktemp -d)
xvfb_pid=
cleanup() {
    local pid
    for pid in $(jobs -p); do kill "$pid" 2>/dev/null || true; done
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    rm -rf "$logs"
}
trap cleanup EXIT

# One virtual display for every Windows program of the run (the Linux end-to-end cases start
# displays of their own). Xvfb picks a free display number and writes it to the pipe once it
# accepts clients; if it fails, the pipe ends empty. -noreset: a server that resets whenever its
# last client leaves can turn away one that connects at that moment.
if [ -z "${DISPLAY:-}" ]; then
    mkfifo "$logs/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$logs/display" \
        2>"$logs/xvfb.log" &
    xvfb_pid=$!
    display=$(timeout 60 head -n 1 "$logs/display" || true)
    if [ -z "$display" ]; then
        echo "Xvfb did not start:" >&2
        cat "$logs/xvfb.log" >&2
        exit 1
    fi
    export DISPLAY=:$display
fi

minutes() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# "PASSED FAILED SKIPPED" of a ctest JUnit report: a case counts as passed only when it ran
# and passed, as skipped only when it said so; anything else (a failure, a timeout, a program
# that is missing, no report at all) counts as failed.
counts() {
    local junit=$1 total ran skipped
    [ -s "$junit" ] || { echo "0 1 0"; return; }
    total=$(grep -c '<testcase ' "$junit" || true)
    ran=$(grep -c 'status="run"' "$junit" || true)
    skipped=$(grep -c '<skipped message="SKIP_' "$junit" || true)
    echo "$ran $((total - ran - skipped)) $skipped"
}

# The cases of a JUnit report that count as failed, each with the end of its output: CI shows
# only the end of this script's output, so the failures are told again just above the summary.
failed_cases() {
    [ -s "$1" ] || { echo "--- no test report"; return; }
    awk -v keep=25 '
        function tell(   i) {
            if (status == "run" || skipped) return
            print "--- " name " (" status ")"
            for (i = (n > keep ? n - keep : 0); i < n; i++) print out[i]
        }
        /<testcase / {
            match($0, /name="[^"]*"/); name = substr($0, RSTART + 6, RLENGTH - 7)
            match($0, /status="[^"]*"/); status = substr($0, RSTART + 8, RLENGTH - 9)
            skipped = 0; n = 0; inside = 0
            if ($0 ~ /\/>[ \t]*$/) tell()
            next
        }
        /<skipped message="SKIP_/ { skipped = 1 }
        /<system-out>/ { inside = 1; sub(/.*<system-out>/, "") }
        inside {
            if (sub(/<\/system-out>.*/, "")) inside = 0
            gsub(/&lt;/, "<"); gsub(/&gt;/, ">"); gsub(/&quot;/, "\""); gsub(/&amp;/, "\\&")
            out[n++] = $0
            next
        }
        /<\/testcase>/ { tell() }
    ' "$1"
}

# Runs a preset's tests in the background: its output, report and time go to $logs.
test_preset() {
    local preset=$1 start status=0
    start=$(date +%s)
    ctest --preset "$preset" --output-junit "$logs/$preset.xml" >"$logs/$preset.log" 2>&1 ||
        status=$?
    echo "$(($(date +%s) - start)) $status" >"$logs/$preset.done"
}

# The load mode: one preset's tests beside a busy loop on every core.
if [ -n "$load_preset" ]; then
    echo "=== $load_preset: build"
    cmake --preset "$load_preset" >"$logs/configure" 2>&1 || { cat "$logs/configure"; exit 1; }
    cmake --build --preset "$load_preset" -j"$cores"
    echo "=== $load_preset: tests with $cores busy loops and $((2 * cores)) jobs"
    for _ in $(seq "$cores"); do
        (while :; do :; done) &
    done
    start=$(date +%s)
    status=0
    ctest --preset "$load_preset" -j$((2 * cores)) --output-junit "$logs/load.xml" ||
        status=$?
    for pid in $(jobs -p); do kill "$pid" 2>/dev/null || true; done
    read -r p f s < <(counts "$logs/load.xml")
    [ "$status" -eq 0 ] || [ "$f" -gt 0 ] || f=1
    [ "$f" -eq 0 ] || { echo "=== $load_preset: what failed"; failed_cases "$logs/load.xml"; }
    echo
    echo "$load_preset under load: $p passed, $f failed, $s skipped;"\
" tests $(minutes $(($(date +%s) - start)))"
    [ "$f" -eq 0 ]
    exit
fi

declare -A build_time tester
for preset in "${presets[@]}"; do
    echo "=== $preset: build"
    start=$(date +%s)
    if cmake --preset "$preset" >"$logs/$preset.configure" 2>&1 &&
        cmake --build --preset "$preset" -j"$cores"; then
        build_time[$preset]=$(minutes $(($(date +%s) - start)))
        test_preset "$preset" &
        tester[$preset]=$!
    else
        cat "$logs/$preset.configure"
        build_time[$preset]="failed after $(minutes $(($(date +%s) - start)))"
    fi
done

passed=0
failed=0
skipped=0
summary=()
for preset in "${presets[@]}"; do
    if [ -z "${tester[$preset]:-}" ]; then
        failed=$((failed + 1))
        summary+=("$preset: not tested, the build ${build_time[$preset]}")
        continue
    fi
    wait "${tester[$preset]}" || true
    echo "=== $preset: tests"
    cat "$logs/$preset.log"
    read -r seconds status <"$logs/$preset.done"
    read -r p f s < <(counts "$logs/$preset.xml")
    # A run that failed without a failed case (ctest itself) is one failure more.
    [ "$status" -eq 0 ] || [ "$f" -gt 0 ] || f=1
    passed=$((passed + p))
    failed=$((failed + f))
    skipped=$((skipped + s))
    summary+=("$preset: $p passed, $f failed, $s skipped;"\
" build ${build_time[$preset]}, tests $(minutes "$seconds")")
    # The release checks run the Windows runner under wine: not beside the Windows tests.
    if [ "$preset" = windows-x64 ] && [ "$packages" = yes ]; then
        echo "=== packages"
        start=$(date +%s)
        status=0
        bash scripts/check_packages.sh 2>&1 | tee "$logs/packages.log" || status=$?
        line=$(grep -E '^packages: [0-9]+ passed, [0-9]+ failed$' "$logs/packages.log" | tail -1 || true)
        p=0
        f=0
        if [ -n "$line" ]; then
            p=$(sed -E 's/^packages: ([0-9]+) passed.*/\1/' <<<"$line")
            f=$(sed -E 's/.*passed, ([0-9]+) failed$/\1/' <<<"$line")
        fi
        [ "$status" -eq 0 ] || [ "$f" -gt 0 ] || f=1
        passed=$((passed + p))
        failed=$((failed + f))
        summary+=("packages: $p passed, $f failed; $(minutes $(($(date +%s) - start)))")
    fi
done

# How much each fuzz target tried (ctest's log keeps a passed test's whole output): its runs
# and the coverage they reached, the same on every run of the same tree; a target that stopped
# at a finding did not finish.
fuzz_log=build/sanitize-address/Testing/Temporary/LastTest.log
if [ -n "${tester[sanitize-address]:-}" ] && [ -s "$fuzz_log" ]; then
    runs=$(awk 'function tell() {
                    if (name == "") return
                    if (done == "") print name " did not finish"
                    else print name " " done " (cov " cov ", ft " ft ")"
                }
                /^[0-9]+\/[0-9]+ Test: fuzz\./ { tell(); name = substr($3, 6); done = "" }
                /^#[0-9]+\tDONE / { cov = $4; ft = $6 }
                /^Done [0-9]+ runs in/ { done = $2 }
                END { tell() }' "$fuzz_log" | sort | awk '{ printf "%s%s", sep, $0; sep = ", " }')
    summary+=("fuzz runs: ${runs:-none}")
fi

for preset in "${presets[@]}"; do
    [ -n "${tester[$preset]:-}" ] || continue
    read -r p f s < <(counts "$logs/$preset.xml")
    [ "$f" -eq 0 ] || { echo "=== $preset: what failed"; failed_cases "$logs/$preset.xml"; }
done
echo
printf '%s\n' "${summary[@]}"
echo "tests: $passed passed, $failed failed, $skipped skipped; $(minutes $(($(date +%s) - started))) in all"
[ "$failed" -eq 0 ]
