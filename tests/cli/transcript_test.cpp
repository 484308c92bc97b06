// Where a transcript puts a Ctrl-C taken during a command: the reader must be able to tell
// whether the command's verdict came before or after it.
#include "cli/transcript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_text.h"

namespace {

// Writes one command and one Ctrl-C notice to a transcript in both possible orders, then reads the
// file back and compares its last lines. A notice taken before the command's end stands between
// the command and its output; one taken after it follows the verdict and says so. The time stamps
// are cut off first, as they differ from run to run.
const char* const kNotice = "Stopping after the current fastboot command.";

struct InterruptCase {
    const char* name;
    bool endedFirst;  // the command's verdict was written before the Ctrl-C was taken
    std::vector<std::string> tail;  // the transcript's last lines, stamps left out
};

class TranscriptInterruptTest : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(TranscriptInterruptTest, StandsWhereTheCtrlCWasTaken) {
    const InterruptCase& c = GetParam();
    const std::filesystem::path file =
        std::filesystem::path(TAVIK_SCRATCH_DIR) / (std::string("interrupt-") + c.name + ".log");
    std::filesystem::create_directories(file.parent_path());
    // Clears away a log of an earlier run, so that the lines read below are this run's.
    std::filesystem::remove(file);
    {
        // The block ends the test's hold on the transcript before the file is read.
        std::string error;
        const std::shared_ptr<cli::Transcript> transcript =
            cli::Transcript::Open(file, "a test", error);
        ASSERT_TRUE(transcript) << error;
        transcript->CommandBegun("fastboot\\fastboot flash kernel x");
        if (c.endedFirst) {
            transcript->CommandEnded({}, "FAILED (remote: 'no')\n", "verdict: FAILED");
            transcript->Interrupt(kNotice);
        } else {
            transcript->Interrupt(kNotice);
            transcript->CommandEnded({}, "FAILED (remote: 'no')\n", "verdict: FAILED");
        }
        // A failed write would show up below as a puzzling difference in lines, so it stops the
        // test here.
        ASSERT_EQ(transcript->WriteFailure(), "");
    }
    std::vector<std::string> lines;
    std::istringstream text(testing_support::FileText(file));
    // Cutting after the first space turns "12:34:56.789   took 0.000 s" into "  took 0.000 s",
    // keeping the line's own indent. Output lines begin with six spaces and no stamp, so they are
    // kept whole.
    for (std::string line; std::getline(text, line);) {
        // "12:34:56.789 " starts every line but the output's.
        lines.push_back(line.rfind("      ", 0) == 0 ? line : line.substr(line.find(' ') + 1));
    }
    // Without this many lines, the subtraction below would go back past the start of the vector.
    ASSERT_GE(lines.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - c.tail.size(), lines.end()), c.tail);
}

// The command, its output and its verdict are the same in both cases; the notice's place and its
// added remark make the difference.
INSTANTIATE_TEST_SUITE_P(
    Orders, TranscriptInterruptTest,
    ::testing::Values(
        InterruptCase{"DuringTheCommand",
                      false,
                      {"$ fastboot\\fastboot flash kernel x", kNotice,
                       "      FAILED (remote: 'no')", "  took 0.000 s; verdict: FAILED"}},
        InterruptCase{"AsTheCommandEnded",
                      true,
                      {"$ fastboot\\fastboot flash kernel x", "      FAILED (remote: 'no')",
                       "  took 0.000 s; verdict: FAILED",
                       std::string(kNotice) +
                           " (Ctrl-C came as the command ended: its verdict is above)"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
