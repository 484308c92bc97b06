// TIOCGWINSZ: the size the terminal reports, current after each resize.
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/terminal_size.h"

namespace cli {

TerminalSize SizeOf(std::FILE* stream) {
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return {};
    return {size.ws_row, size.ws_col};
}

}  // namespace cli
