// The size of the terminal a stream writes to, for a table that must fit it.
#pragma once

#include <cstdio>

namespace cli {

struct TerminalSize {
    int rows = 0;  // 0: not known
    int columns = 0;
};

// The terminal's size now (it changes when the window is resized); zeros where not a terminal.
TerminalSize SizeOf(std::FILE* stream);

}  // namespace cli
