// Finding a reply's closing line, and turning the reply into the bytes that are written:
// platform line ends and, when the scenario asks, the NULs ahead of that line.
#include "simulator/reply.h"

#include <algorithm>

namespace simulator {
namespace {

// The tool under test reads a child's output in pieces of this size.
constexpr std::size_t kReaderChunk = 100;

}  // namespace

std::size_t ClosingLineStart(const std::string& strText) {
    if (strText.size() < 2) return 0;
    const std::size_t lastBreak = strText.rfind('\n', strText.size() - 2);
    return lastBreak == std::string::npos ? 0 : lastBreak + 1;
}

std::string ConsoleBytes(const Reply& reply, std::string_view lineEnd) {
    std::string bytes;
    for (char c : reply.strText) {
        if (c == '\n') {
            bytes += lineEnd;
        } else {
            bytes += c;
        }
    }
    if (reply.bNulBeforeClosing) {
        const std::size_t at = ClosingLineStart(bytes);
        const std::size_t nLine = std::min(bytes.size() - at, kReaderChunk - 1);
        // NULs up to where the whole closing line shares one read with the last of them.
        std::size_t nNuls = 1;
        while ((at + nNuls) % kReaderChunk == 0 ||
               (at + nNuls) % kReaderChunk + nLine > kReaderChunk) {
            ++nNuls;
        }
        bytes.insert(at, nNuls, '\0');
    }
    return bytes;
}

}  // namespace simulator
