#!/bin/sh
# A fuzz target as a test: the same inputs, so the same answer, on every run of the same tree.
#
#   run_fixed.sh FOLDER PROGRAM [-FLAG]... [SEED FOLDER]...
#
# libFuzzer adds new inputs to its first folder and reads that back next time: the run gets an
# emptied FOLDER of its own, and any crash, leak or timeout input stays there until the next.
# A fixed seed is not enough, since mutations also follow addresses (pointer compares, where
# argv and the environment put the stack): the run has no address randomisation, a fixed
# environment, and paths that do not depend on where the tree lies. The seeds are copied in and
# listed in the order of their names, which libFuzzer keeps among seeds of one size.
set -eu
folder=$1
program=$2
shift 2
flags=
while [ $# -gt 0 ] && [ "${1#-}" != "$1" ]; do
    flags="$flags $1"
    shift
done

rm -rf "$folder"
mkdir -p "$folder/corpus" "$folder/seeds"
for dir in "$@"; do
    find "$dir" -type f | LC_ALL=C sort
done >"$folder/seeds.found"
n=0
list=
while IFS= read -r seed; do
    n=$((n + 1))
    copy=seeds/$n-$(basename "$seed")
    cp "$seed" "$folder/$copy"
    list="$list${list:+,}$copy"
done <"$folder/seeds.found"
printf '%s' "$list" >"$folder/seeds.list"
ln -s "$program" "$folder/target"
echo "fuzz folder: $folder ($n seeds)"

cd "$folder"
fixed=
if setarch "$(uname -m)" -R true 2>/dev/null; then
    fixed="setarch $(uname -m) -R"
else
    echo "note: address randomisation cannot be turned off here, so runs may differ"
fi
# shellcheck disable=SC2086 # the flags and setarch's words are split on purpose
exec env -i PATH=/usr/bin:/bin ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" \
    $fixed ./target $flags -artifact_prefix=./ -seed_inputs=@seeds.list corpus
