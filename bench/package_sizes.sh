#!/usr/bin/env bash
# Prints the sizes a user downloads and unpacks: each release file, the 32-bit exe inside its
# zip and the Linux dialog inside the package.
# Usage: package_sizes.sh WIN32.zip WIN64.zip PACKAGE.deb
set -euo pipefail
size() { stat -c %s "$1"; }
exe=$(unzip -Z -l "$1" | awk '$NF ~ /\/Tavik_Recovery\.exe$/ { print $4 }')
printf 'size %-40s %9s bytes\n' "Tavik_Recovery.exe (32-bit, in the zip)" "$exe"
dialog=$(dpkg-deb -c "$3" | awk '$NF == "./usr/bin/tavik-recovery" { print $3 }')
printf 'size %-40s %9s bytes\n' "tavik-recovery (in the package)" "$dialog"
for file in "$@"; do
    printf 'size %-40s %9s bytes\n' "$(basename "$file")" "$(size "$file")"
done
