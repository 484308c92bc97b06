#!/usr/bin/env bash
# Fuzzes for longer than the tests do, from fresh random seeds: builds the fuzz preset, then
# fuzzes TARGET, or all five side by side, for SECONDS, spread over the cores this script may
# use (nproc counts what taskset leaves it). Ends with what each target found, how to minimise
# it and how to keep it; status 1 when anything was found.
#
#   scripts/fuzz.sh [all|device_listing|fastboot_steps|scenario|options|manifest] [SECONDS]
#                                                            all five, 600 seconds, by default
#
# What the fuzzing adds to a target's corpus stays in build/fuzz/fuzz/found/<target>/ and seeds
# the next session. Each session's crash, leak, timeout and out-of-memory inputs, and the
# fuzzer's log, go to build/fuzz/fuzz/sessions/<date-time>/<target>/ (sessions/latest/).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

all=(device_listing fastboot_steps scenario options manifest)
usage() {
    echo "usage: scripts/fuzz.sh [all|device_listing|fastboot_steps|scenario|options|manifest] [SECONDS]" >&2
    exit 2
}
[ $# -le 2 ] || usage
target=${1:-all}
seconds=${2:-600}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || usage
if [ "$target" = all ]; then
    targets=("${all[@]}")
elif [[ " ${all[*]} " == *" $target "* ]]; then
    targets=("$target")
else
    usage
fi

command -v clang++ >/dev/null ||
    { echo "clang is missing: bash scripts/setup.sh installs it" >&2; exit 1; }
cores=$(nproc)
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
configure_log=$(mktemp)
trap 'rm -f "$configure_log"' EXIT
echo "=== fuzz: build"
cmake --preset fuzz >"$configure_log" 2>&1 || { cat "$configure_log"; exit 1; }
cmake --build --preset fuzz -j"$cores"

# The sanitizers as the fuzz tests run them: undefined behaviour has to stop the input, or
# libFuzzer never hears of it.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1 print_stacktrace=1}

bin=build/fuzz/fuzz
sessions=$bin/sessions
stamp=$(date +%Y%m%d-%H%M%S)
[ ! -e "$sessions/$stamp" ] || stamp=$stamp-$$
session=$sessions/$stamp
mkdir -p "$session"
ln -sfn "$stamp" "$sessions/latest"

seeds_of() {
    echo "fuzz/corpus/$1"
    case $1 in device_listing | fastboot_steps) echo tests/fixtures/fastboot-output ;; esac
}
table_test_of() {
    case $1 in
        device_listing) echo tests/fastboot/device_listing_test.cpp ;;
        fastboot_steps) echo tests/fastboot/fastboot_steps_test.cpp ;;
        scenario) echo tests/simulator/scenario_test.cpp ;;
        options) echo tests/cli/cli_options_test.cpp ;;
        manifest) echo tests/recovery/image_manifest_test.cpp ;;
    esac
}

# libFuzzer's fork mode: -fork=N keeps N child fuzzers going, each from its own random seed,
# and merges what they find into the first folder; -ignore_crashes goes on past a finding, so
# one session finds what it can. Every wait is bounded by timeout: the children stop within a
# second of the time being up, and fork mode first replays the whole corpus.
declare -A pid
start_target() {
    local name=$1 jobs=$2 dir=$session/$1
    mkdir -p "$dir/tmp" "$bin/found/$name"
    local seeds
    mapfile -t seeds < <(seeds_of "$name")
    # TMPDIR: the children's folders stay in the session, also when it is cut short.
    TMPDIR=$PWD/$dir/tmp timeout --kill-after=30 $((seconds + 300)) \
        "$bin/fuzz_$name" -fork="$jobs" -ignore_crashes=1 -max_total_time="$seconds" \
        -timeout=10 -print_final_stats=1 -artifact_prefix="$PWD/$dir/" \
        "$bin/found/$name" "${seeds[@]}" >"$dir/fuzz.log" 2>&1 &
    pid[$name]=$!
    echo "fuzz: $name on $jobs core(s), log $dir/fuzz.log"
}

# Ctrl-C ends the fuzzers (timeout passes the signal to each one's children) and still reports.
interrupted=0
stop() {
    interrupted=1
    local name
    for name in "${!pid[@]}"; do kill -TERM "${pid[$name]}" 2>/dev/null || true; done
}
trap stop INT TERM

echo "=== fuzz: ${targets[*]}, $seconds s each, from $(date +%H:%M:%S), on $cores core(s)"
count=${#targets[@]}
for i in "${!targets[@]}"; do
    jobs=$((cores / count + (i < cores % count ? 1 : 0)))
    start_target "${targets[$i]}" $((jobs > 0 ? jobs : 1))
done

# A signal cuts a wait short; the fuzzer it was told to end is then waited for again.
declare -A status
for name in "${targets[@]}"; do
    while :; do
        code=0
        wait "${pid[$name]}" || code=$?
        kill -0 "${pid[$name]}" 2>/dev/null || break
    done
    status[$name]=$code
done
trap - INT TERM
# A child fuzzer started just as its parent was told to end outlives it: each timeout leads a
# process group of its own, which goes with it.
if [ "$interrupted" -ne 0 ]; then
    for name in "${targets[@]}"; do kill -KILL -- "-${pid[$name]}" 2>/dev/null || true; done
fi

# The first line that says what an input does: a broken property, a sanitizer's report, or
# libFuzzer's own (a timeout, a leak, memory), without the process id and addresses.
what_it_does() {
    timeout 60 "$bin/fuzz_$1" -timeout=10 "$2" 2>&1 |
        grep -m1 -E 'property broken:|runtime error:|ERROR: ' |
        sed -E 's/^==[0-9]+==//; s/0x[0-9a-f]+/0x.../g; s/ on address 0x\.\.\..*//' || true
}

findings=0
echo
for name in "${targets[@]}"; do
    dir=$session/$name
    stats=$(grep -E '^#[0-9]+: cov: ' "$dir/fuzz.log" | tail -1 |
        sed -E 's/^#([0-9]+): cov: ([0-9]+) ft: ([0-9]+).*/\1 runs, cov \2, ft \3/' || true)
    mapfile -t found < <(find "$dir" -maxdepth 1 -type f \
        \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) \
        -printf '%s %p\n' | sort -n | cut -d' ' -f2-)
    ended=
    if [ "${#found[@]}" -eq 0 ] && [ "${status[$name]}" -ne 0 ] && [ "$interrupted" -eq 0 ]; then
        ended=" but the fuzzer ended with status ${status[$name]}"
        findings=$((findings + 1))
    fi
    echo "=== $name: ${#found[@]} found$ended (${stats:-no runs}; log $dir/fuzz.log)"
    [ "${#found[@]}" -gt 0 ] || continue
    findings=$((findings + ${#found[@]}))
    # One line per kind of finding with its smallest input; the first 20 are replayed to tell.
    declare -A first=() alike=()
    order=()
    for file in "${found[@]:0:20}"; do
        kind=$(what_it_does "$name" "$file")
        kind=${kind:-$(basename "$file" | cut -d- -f1)}
        if [ -z "${first[$kind]:-}" ]; then
            first[$kind]=$file
            alike[$kind]=0
            order+=("$kind")
        else
            n=${alike[$kind]}
            alike[$kind]=$((n + 1))
        fi
    done
    for kind in "${order[@]}"; do
        echo "  $kind"
        echo "    ${first[$kind]} ($(stat -c %s "${first[$kind]}") bytes;" \
            "${alike[$kind]} more alike)"
    done
    [ "${#found[@]}" -le 20 ] || echo "  and $((${#found[@]} - 20)) more inputs not replayed"
    one=${first[${order[0]}]}
    echo "  minimise one: $bin/fuzz_$name -minimize_crash=1 -runs=100000 -timeout=10" \
        "-exact_artifact_path=$one.min $one"
    echo "  keep it: cp $one.min fuzz/corpus/$name/WHAT-IT-SHOWS.txt, and add it as a case of" \
        "$(table_test_of "$name")"
    unset first alike
done
echo
if [ "$interrupted" -ne 0 ]; then
    echo "fuzz: interrupted; $findings found, in $session"
    exit 130
fi
echo "fuzz: $findings found, in $session"
[ "$findings" -eq 0 ]
