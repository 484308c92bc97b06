#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine (as root, or with sudo).
# With --native, only what the Linux build needs.
set -euo pipefail

packages=(cmake ninja-build g++ python3 file googletest libgtest-dev libgmock-dev libbenchmark-dev
    dpkg-dev lintian zip unzip libcli11-dev libcanberra-dev libasound2-dev libgcrypt20-dev openssl
    qt6-base-dev qt6-wayland fonts-dejavu-core desktop-file-utils libsystemd-dev dbus python3-dbusmock
    xvfb xauth xdotool libxcb1-dev ccache)
if [ "${1:-}" != "--native" ]; then
    packages+=(
        g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64
        binutils-mingw-w64-i686 mingw-w64-tools wine64 clang libfuzzer-14-dev
    )
fi

missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
