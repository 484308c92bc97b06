// The console window's visible part, which is what a redrawn table must fit.
#include <io.h>
#include <windows.h>

#include "cli/terminal_size.h"

namespace cli {

TerminalSize SizeOf(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (!GetConsoleScreenBufferInfo(handle, &info)) return {};
    return {info.srWindow.Bottom - info.srWindow.Top + 1,
            info.srWindow.Right - info.srWindow.Left + 1};
}

}  // namespace cli
