#!/usr/bin/env bash
# Builds the releases from the preset build folders (already configured and built) and checks
# them from the outside: the two Windows zips unpacked, the Debian package unpacked with
# dpkg-deb (never installed). One line per check, then "packages: N passed, M failed"; below a
# check that failed, the command it ran and the end of its output.
# The build folders default to the presets'; TAVIK_LINUX_BUILD, TAVIK_WIN32_BUILD and
# TAVIK_WIN64_BUILD name others.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source=$PWD
linux=$(realpath -m "${TAVIK_LINUX_BUILD:-build/linux}")
win32=$(realpath -m "${TAVIK_WIN32_BUILD:-build/windows-x86}")
win64=$(realpath -m "${TAVIK_WIN64_BUILD:-build/windows-x64}")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The words of a command, each cut to a line's length, as the shell would read them.
words() {
    local word
    for word in "$@"; do
        [ ${#word} -le 100 ] || word="${word:0:100}..."
        printf '%q ' "$word"
    done
}

passed=0
failed=0
keep=40
check() {
    local name=$1 status=0 lines
    shift
    "$@" >"$scratch/check.out" 2>&1 || status=$?
    if [ "$status" -eq 0 ]; then
        echo "ok   $name"
        passed=$((passed + 1))
        return
    fi
    echo "FAIL $name"
    echo "     ran: $(words "$@")(status $status)"
    lines=$(wc -l <"$scratch/check.out")
    [ "$lines" -le "$keep" ] || echo "     ... its last $keep of $lines lines:"
    tail -n "$keep" "$scratch/check.out" | sed 's/^/     | /'
    failed=$((failed + 1))
}
finish() {
    echo "packages: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux/CMakeCache.txt")
check "the project version is known" test -n "$version"

for dir in "$linux" "$win32" "$win64"; do
    rm -rf "$dir/packages"
    check "package target of $(basename "$dir")" cmake --build "$dir" --target package
done

# --- Windows zips -----------------------------------------------------------------------------
# Each says, when it fails, what it looked in.
has() {
    grep -q -- "$2" <<<"$1" && return
    echo "no line matches $2 in:"
    printf '%s\n' "$1"
    return 1
}
lacks() {
    grep -q -- "$2" <<<"$1" || return 0
    echo "lines that match $2:"
    grep -- "$2" <<<"$1"
    return 1
}
# Passes when ldd reads the program, a dynamic ELF file, and its list of libraries lacks pattern.
libraries_lack() {
    local list
    list=$(ldd "$1" 2>&1) && lacks "$list" "$2"
}

check_zip() {
    local bits=$1 dir=$2 format=$3 arch=$4
    local name=Tavik_Recovery-$version-$bits
    local zip=$dir/packages/$name.zip top=$scratch/$bits/$name
    check "$bits: $name.zip built" test -f "$zip"
    mkdir -p "$scratch/$bits"
    unzip -q "$zip" -d "$scratch/$bits" 2>/dev/null
    local exe cli
    exe=$(file -b "$top/Tavik_Recovery.exe" 2>&1)
    cli=$(file -b "$top/tavik-recovery-cli.exe" 2>&1)
    check "$bits: Tavik_Recovery.exe is $format GUI" has "$exe" "^$format executable (GUI)"
    check "$bits: Tavik_Recovery.exe is stripped" has "$exe" "stripped"
    # The C++ runtime is linked in, without its streams and locales.
    check "$bits: Tavik_Recovery.exe is at most 1 MB" \
        test "$(stat -c %s "$top/Tavik_Recovery.exe")" -le 1048576
    local program
    for program in Tavik_Recovery.exe tavik-recovery-cli.exe; do
        check "$bits: $program imports only the system's known DLLs" \
            python3 tests/app/check_resources.py --imports-only --exe "$top/$program" --arch "$arch"
    done
    # Without a manifest, Windows would redirect the 32-bit runner's writes to a store of its own.
    check "$bits: tavik-recovery-cli.exe asks to run with its invoker's rights" \
        grep -aq 'requestedExecutionLevel level="asInvoker"' "$top/tavik-recovery-cli.exe"
    check "$bits: tavik-recovery-cli.exe is a $format console program" \
        has "$cli" "^$format executable (console)"
    check "$bits: tavik-recovery-cli.exe is stripped" has "$cli" "stripped"
    local files
    files=$(cd "$scratch/$bits" && find "$name" -mindepth 1 | sed "s|^$name/||" | sort)
    local expected
    expected=$(printf '%s\n' Tavik_Recovery.exe tavik-recovery-cli.exe fastboot \
        fastboot/README.txt fastboot_images fastboot_images/README.txt fastboot_images/bl \
        usb_driver usb_driver/README.txt sounds sounds/start.wav sounds/lvfin.wav \
        sounds/fin.wav sounds/fail.wav sounds/ing.wav | sort)
    check "$bits: holds the programs, the sounds and the empty folders, nothing else" \
        test "$files" = "$expected"
    check "$bits: no simulator, sample image or stand-in installer" \
        lacks "$files" '\(fastboot\.exe\|\.bin$\|\.img$\|r58-\|DPInst\)'
    local readme
    readme=$(cat "$top/fastboot/README.txt" 2>&1)
    check "$bits: fastboot/README.txt asks for fastboot.exe" has "$readme" 'fastboot\.exe'
    readme=$(cat "$top/fastboot_images/README.txt" 2>&1)
    local image all=true
    for image in u-boot_recover_partition_ver.bin u-boot.bin r58-kernel r58-ramdisk.img \
        r58-system.img r58-userdata.img 'bl\bl1.bin' 'bl\bl2.bin' 'bl\tzsw.bin'; do
        grep -qF -- "$image" <<<"$readme" || all=false
    done
    check "$bits: fastboot_images/README.txt names the nine images" $all
    check "$bits: fastboot_images/README.txt tells of SHA256SUMS" has "$readme" SHA256SUMS
    readme=$(cat "$top/usb_driver/README.txt" 2>&1)
    check "$bits: usb_driver/README.txt names both installers" \
        eval 'has "$readme" DPInst_x64.exe && has "$readme" DPInst_x32.exe'
    check "$bits: README.txt files have Windows line ends" \
        has "$(file -b "$top/fastboot/README.txt")" CRLF
}
check_zip win32 "$win32" PE32 x86
check_zip win64 "$win64" PE32+ x64

# The 64-bit runner as unpacked, beside the simulator and the sample images, under wine64.
run=$scratch/run
cp -r "$scratch/win64/Tavik_Recovery-$version-win64" "$run"
cp "$win64/simulator/fastboot.exe" "$run/fastboot/fastboot.exe"
cp -r "$win64/user-folder/fastboot_images/." "$run/fastboot_images/"
output=$(cd "$run" && "$source/cmake/wine-run.sh" ./tavik-recovery-cli.exe --wait 60 2>&1)
status=$?
check "win64: the unpacked runner recovers the simulated device under wine64" \
    eval '[ $status -eq 0 ] && has "$output" "Completed\."'
check "win64: it checked the images against their SHA256SUMS first" \
    has "$output" "^Checking the images\.\.\."
check "win64: the simulator saw the whole run" \
    test "$(grep -c . "$run/fastboot/calls.log" 2>/dev/null)" -eq 15
output=$(cd "$run" && "$source/cmake/wine-run.sh" ./tavik-recovery-cli.exe --version 2>&1)
status=$?
check "win64: --version names $version" \
    eval '[ $status -eq 0 ] && has "$output" "^tavik-recovery-cli $version"'

# --- Windows exes: ASLR and DEP ----------------------------------------------------------------
# The PE header's DllCharacteristics as objdump reads it: DYNAMIC_BASE (0x40, ASLR) with the
# relocations it needs, NX_COMPAT (0x100, DEP), and on 64-bit HIGH_ENTROPY_VA (0x20).
pe_flags() { objdump -p "$1" 2>/dev/null | sed -n 's/^DllCharacteristics[[:space:]]*/0x/p'; }
has_pe_flag() { local flags; flags=$(pe_flags "$1") && [ -n "$flags" ] && (((flags & $2) == $2)); }
for bits in win32 win64; do
    for exe in Tavik_Recovery.exe tavik-recovery-cli.exe; do
        file=$scratch/$bits/Tavik_Recovery-$version-$bits/$exe
        check "$bits: $exe has ASLR (DYNAMIC_BASE)" has_pe_flag "$file" 0x40
        check "$bits: $exe keeps the relocations ASLR needs" \
            eval 'objdump -h "$file" 2>/dev/null | grep -q " \.reloc "'
        check "$bits: $exe has DEP (NX_COMPAT)" has_pe_flag "$file" 0x100
    done
done
for exe in Tavik_Recovery.exe tavik-recovery-cli.exe; do
    check "win64: $exe has high-entropy ASLR (HIGH_ENTROPY_VA)" \
        has_pe_flag "$scratch/win64/Tavik_Recovery-$version-win64/$exe" 0x20
done

# --- Debian package ---------------------------------------------------------------------------
deb=$linux/packages/tavik-recovery_${version}_amd64.deb
check "deb: tavik-recovery_${version}_amd64.deb built" test -f "$deb"
field() { dpkg-deb -f "$deb" "$1" 2>/dev/null; }
check "deb: Package is tavik-recovery" test "$(field Package)" = tavik-recovery
check "deb: Version is $version" test "$(field Version)" = "$version"
check "deb: Architecture is amd64" test "$(field Architecture)" = amd64
depends=$(field Depends)
check "deb: depends on fastboot" has "$depends" '\(^\|, \)fastboot\(,\|$\)'
check "deb: depends on the shared libraries it links" \
    eval 'has "$depends" "libc6 (>=" && has "$depends" "libstdc++6 (>="'
check "deb: depends on Qt's widgets and libcanberra" \
    eval 'has "$depends" "libqt6widgets6 (>=" && has "$depends" "libcanberra0 (>="'
check "deb: links no GUI toolkit into the sound" lacks "$depends" 'libcanberra-gtk'
check "deb: depends on libgcrypt for the images' SHA-256" has "$depends" 'libgcrypt20 (>='
check "deb: recommends pkexec for Install Driver and Qt's Wayland plugin" \
    test "$(field Recommends)" = "pkexec, qt6-wayland"
root=$scratch/deb
dpkg-deb -x "$deb" "$root" 2>/dev/null
check "deb: /usr/bin holds the dialog and the runner" \
    test "$(ls "$root/usr/bin" 2>&1 | tr '\n' ' ')" = "tavik-recovery tavik-recovery-cli "
for program in tavik-recovery tavik-recovery-cli; do
    check "deb: $program is stripped" has "$(file -b "$root/usr/bin/$program")" ', stripped'
    check "deb: every library $program needs is found" \
        libraries_lack "$root/usr/bin/$program" "not found"
    check "deb: manual page of $program" test -s "$root/usr/share/man/man1/$program.1.gz"
done
check "deb: the runner needs no GUI toolkit" \
    libraries_lack "$root/usr/bin/tavik-recovery-cli" 'libQt\|libgtk'
rule=$root/lib/udev/rules.d/70-tavik-recovery.rules
check "deb: the udev rule in /lib/udev/rules.d, as assets/udev holds it" \
    cmp "$rule" assets/udev/70-tavik-recovery.rules
for program in tavik-recovery tavik-recovery-cli; do
    check "deb: $program carries the rule it installs" \
        grep -qaF 'ENV{ID_USB_INTERFACES}=="*:ff4203:*"' "$root/usr/bin/$program"
done
desktop=$root/usr/share/applications/tavik-recovery.desktop
check "deb: the .desktop file is valid" desktop-file-validate "$desktop"
check "deb: the .desktop file starts the dialog" grep -qx 'Exec=tavik-recovery %f' "$desktop"
check "deb: the .desktop file's name is the dialog's caption" \
    grep -qx 'Name=Tavik QM Recovery Tool' "$desktop"
check "deb: the .desktop file's icon is installed" grep -qx 'Icon=tavik-recovery' "$desktop"
check "deb: the .desktop file offers another folder" \
    grep -qx 'Exec=tavik-recovery --choose-folder' "$desktop"
for size in 16 32 48 256; do
    check "deb: ${size}x$size icon" has \
        "$(file -b "$root/usr/share/icons/hicolor/${size}x$size/apps/tavik-recovery.png" 2>&1)" \
        "^PNG image data, $size x $size, 8-bit/color RGBA"
done
metainfo=$root/usr/share/metainfo/org.example.tavik_recovery.metainfo.xml
check "deb: the AppStream metadata names the dialog and the fastboot interface" \
    python3 -c '
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.findtext("id") + ".metainfo.xml" == sys.argv[1].rsplit("/", 1)[1]
assert root.findtext("launchable") == "tavik-recovery.desktop"
assert "icFFisc42ip03" in root.find("provides").findtext("modalias")
' "$metainfo"
sounds=$(ls "$root/usr/share/tavik-recovery/sounds" 2>&1 | sort | tr '\n' ' ')
check "deb: the five sounds under /usr/share/tavik-recovery/sounds" \
    test "$sounds" = "fail.wav fin.wav ing.wav lvfin.wav start.wav "
check "deb: the runner looks for the sounds where the package puts them" \
    grep -qaF /usr/share/tavik-recovery/sounds "$root/usr/bin/tavik-recovery-cli"
check "deb: copyright" test -s "$root/usr/share/doc/tavik-recovery/copyright"
check "deb: no simulator or sample image" \
    eval '[ -z "$(find "$root" -name fastboot -o -name "*.img" -o -name "*.bin")" ]'
lintian_log=$scratch/lintian.log
lintian --fail-on error,warning "$deb" >"$lintian_log" 2>&1
status=$?
grep -E '^[EW]:' "$lintian_log" | sed 's/^/     lintian: /'
check "deb: lintian reports no errors and no warnings" test "$status" -eq 0
# Debian's hardening, as lintian judges it (no hardening-no-* tag, pedantic and informational
# tags included: fortified calls, PIE, relro, bindnow), and the stack protector, which lintian no
# longer looks for.
lintian --pedantic -I --fail-on none "$deb" >"$scratch/lintian-all.log" 2>&1
status=$?
grep 'hardening' "$scratch/lintian-all.log" | sed 's/^/     lintian: /'
check "deb: lintian --pedantic -I reports no hardening tag" \
    eval '[ $status -eq 0 ] && ! grep -q hardening "$scratch/lintian-all.log"'
# The one override (packaging/lintian-overrides) holds only while the runner's calls of functions
# with fortified variants are the ones it explains.
check "deb: lintian's overrides hide one hardening tag, the runner's explained one" test \
    "$(zgrep -h hardening "$root/usr/share/lintian/overrides/tavik-recovery" 2>&1 | grep -v '^#')" \
    = "tavik-recovery: hardening-no-fortify-functions [usr/bin/tavik-recovery-cli]"
unfortified=$(comm -12 \
    <(readelf --dyn-syms -W "$root/usr/bin/tavik-recovery-cli" 2>/dev/null |
        awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }' | sort -u) \
    <(grep -v '^#' /usr/share/lintian/data/binaries/hardened-functions | grep . | sort -u) |
    tr '\n' ' ')
check "deb: the runner calls no function with a fortified variant but read, confstr, vsnprintf" \
    test "$unfortified" = "confstr read vsnprintf "
for program in tavik-recovery tavik-recovery-cli; do
    check "deb: $program is position-independent, bound now, with read-only relocations" eval '
        readelf -hdlW "$root/usr/bin/$program" 2>/dev/null >"$scratch/$program.elf" &&
        grep -q "Type:[[:space:]]*DYN" "$scratch/$program.elf" &&
        grep -q "GNU_RELRO" "$scratch/$program.elf" &&
        grep -Eq "\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW" "$scratch/$program.elf"'
    check "deb: $program has a stack protector" \
        has "$(readelf --dyn-syms -W "$root/usr/bin/$program" 2>&1)" ' __stack_chk_fail@'
done
# Each status is taken at once: inside check, $? would be that of its own commands.
output=$("$root/usr/bin/tavik-recovery-cli" --help 2>&1)
status=$?
check "deb: the unpacked runner's --help runs" \
    eval '[ $status -eq 0 ] && has "$output" "^Usage: tavik-recovery-cli"'
output=$("$root/usr/bin/tavik-recovery-cli" --version 2>&1)
status=$?
check "deb: --version names $version" \
    eval '[ $status -eq 0 ] && [ "$output" = "tavik-recovery-cli $version" ]'

bash bench/package_sizes.sh "$win32/packages/Tavik_Recovery-$version-win32.zip" \
    "$win64/packages/Tavik_Recovery-$version-win64.zip" "$deb" || failed=$((failed + 1))
finish
