#!/usr/bin/env bash
# Runs a Windows program under wine64, in a private prefix that is prepared once, on a
# virtual display when none is set. Usage: wine-run.sh PROGRAM.exe [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=${TAVIK_WINEPREFIX:-${WINEPREFIX:-$here/../build/wineprefix}}
export WINEDEBUG=${WINEDEBUG:--all}
# A case may add its own overrides; wine's children take them from here, not from the Windows
# environment.
export WINEDLLOVERRIDES="mscoree,mshtml=${TAVIK_WINEDLLOVERRIDES:+;$TAVIK_WINEDLLOVERRIDES}"
# wine64 is loaded at a fixed address and the kernel puts its heap at a random distance past
# it. About one start in five thousand, the heap lands where wine must map the shared user data
# (0x7ffe0000), and the program ends before it begins, with nothing written ("failed to map the
# shared user data"). Without address randomisation the heap follows the loader every time.
wine=(/usr/lib/wine/wine64)
if setarch "$(uname -m)" -R true 2>/dev/null; then
    wine=(setarch "$(uname -m)" -R /usr/lib/wine/wine64)
fi
mkdir -p "$WINEPREFIX"
(
    flock 9
    if [ ! -f "$WINEPREFIX/.tavik-ready" ]; then
        "${wine[@]}" wineboot -i >/dev/null 2>&1
        # Without a window manager, hiding a window would cost 2 s each time.
        "${wine[@]}" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
        # No sound card here: without a driver, sound calls fail quietly instead of noisily.
        "${wine[@]}" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d '' /f >/dev/null 2>&1
        /usr/lib/wine/wineserver -w
        touch "$WINEPREFIX/.tavik-ready"
    fi
) 9>"$WINEPREFIX.lock"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "${wine[@]}" "$@"
fi
exec "${wine[@]}" "$@"
