#!/usr/bin/env bash
# Sets up, builds and recovers the simulated Tavik QM with tavik-recovery-cli.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh --native
cmake --preset linux >/dev/null
cmake --build --preset linux -j"$(nproc)" --target user_folder
folder=build/linux/user-folder
# A fresh simulated device: healthy, nothing flashed yet.
rm -rf "$folder/fastboot/state" "$folder/fastboot/calls.log" "$folder/fastboot/holds.log" \
    "$folder/fastboot/scenario.txt"
exec "$folder/tavik-recovery-cli" -C "$folder"
