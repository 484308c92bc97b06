#!/usr/bin/env bash
# A service bench session against the device simulator, 30 minutes unless --minutes says
# otherwise: ports filled and emptied at random, about one plug-in in fifteen too soon after a
# completed device, refused writes, devices that never come back, stay away or fall back into
# fastboot mode, devices in other modes. The summary is checked against what was plugged in and
# the simulator's call log, entry for entry, and the exit status against the one it calls for.
# Status 0 when everything matches. Options: --minutes M --ports N --wait S --seed K.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
cmake --preset linux >/dev/null
jobs=$(nproc)
cmake --build --preset linux -j"$((jobs < 8 ? jobs : 8))" --target user_folder >/dev/null
exec python3 scripts/bench_session.py "$@"
