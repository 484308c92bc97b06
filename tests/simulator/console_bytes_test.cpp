// Console bytes: line ends per platform, and NULs that cost the tool the closing line, and
// only that, wherever its 100-byte reads happen to split the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fastboot/command_runner.h"
#include "simulator/reply.h"

namespace {

// What the tool keeps of one write: the runner's own handling of its 100-byte reads.
std::string ReadLikeTheTool(const std::string& bytes) {
    CString kept;
    for (std::size_t at = 0; at < bytes.size(); at += 100) {
        fastboot::AppendRead(kept, bytes.data() + at,
                             std::min<std::size_t>(100, bytes.size() - at));
    }
    return kept.str();
}

TEST(ConsoleBytes, NulLosesExactlyTheClosingLineAtEveryOffset) {
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        for (std::size_t nLead = 0; nLead < 260; ++nLead) {
            simulator::Reply reply;
            reply.strText = std::string(nLead, 'x') + "\nfinished. total time: 0.001s\n";
            reply.bNulBeforeClosing = true;
            const std::string kept = ReadLikeTheTool(simulator::ConsoleBytes(reply, lineEnd));
            SCOPED_TRACE("lead " + std::to_string(nLead) + ", line end size " +
                         std::to_string(lineEnd.size()));
            EXPECT_EQ(kept, std::string(nLead, 'x') + lineEnd);
        }
    }
}

TEST(ConsoleBytes, WithoutNulEveryLineEndIsThePlatforms) {
    simulator::Reply reply;
    reply.strText = "rebooting...\n\nfinished. total time: 0.001s\n";
    EXPECT_EQ(simulator::ConsoleBytes(reply, "\r\n"),
              "rebooting...\r\n\r\nfinished. total time: 0.001s\r\n");
    EXPECT_EQ(simulator::ConsoleBytes(reply, "\n"), reply.strText);
}

}  // namespace
