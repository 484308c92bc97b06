// One answer of the simulator: the text, where it goes, and how the process then ends.
// Turned into console bytes in one piece, so a reader sees it as a single write.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace simulator {

enum class Stream { kOut, kError };

struct Reply {
    Stream stream = Stream::kError;
    std::string strText;  // lines end in '\n'; the platform's line end is applied on output
    int nExitCode = 0;
    std::string strStalled;  // the target whose output is held open, if any
    double holdSeconds = 0;  // the output stays open this long before the process ends
    bool bNulBeforeClosing = false;
};

// Where the last line of strText begins (the line that closes a transcript).
std::size_t ClosingLineStart(const std::string& strText);

// The bytes to write: line ends as the platform's console programs write them and, when
// asked, NULs ahead of the closing line, as many as it takes for a reader that takes 100
// bytes at a time and drops what follows a NUL to lose that whole line and nothing else.
std::string ConsoleBytes(const Reply& reply, std::string_view lineEnd);

}  // namespace simulator
