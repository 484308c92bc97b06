// What the runner says below the log of a failed run.
#include "cli/reports.h"

#include <gtest/gtest.h>

#include "cli/watched_runner.h"
#include "platform/console.h"
#include "tests/support/fakes.h"

namespace {

using Kind = cli::WatchedRunner::Kind;

// A report of a failed kernel write with the given output. The command line ends in a space, as
// the steps send it, while kHead has its colon directly after the file name: the trailing space
// has to be trimmed.
cli::WatchedRunner::Report Failed(const std::string& output) {
    cli::WatchedRunner::Report report;
    report.failedStep = "[6 of 10] Flashing kernel";
    report.failedLine = "fastboot\\fastboot flash kernel .\\fastboot_images\\r58-kernel ";
    report.failedOutput = output;
    return report;
}

const char* const kHead =
    "fastboot said, for fastboot\\fastboot flash kernel .\\fastboot_images\\r58-kernel:\n";

TEST(FailureDetailTest, ShowsTheCommandAndTheLastLinesFastbootPrinted) {
    // A long transcript: its last three lines, the refusal among them.
    std::string output = "(bootloader) line\r\n";
    // With the line before them these make 51 lines ahead of the fixture, and none of them may
    // show up in the detail. They end in "\r\n", as the expected text does not.
    for (int i = 0; i < 50; ++i) output += "Sending sparse 'kernel' " + std::to_string(i) + "\r\n";
    output += testing_support::Fixture("new-flash-fail.txt");
    EXPECT_EQ(cli::FailureDetail(Failed(output)),
              std::string(kHead) +
                  "  Sending 'system' (20 KB)                           OKAY [  0.001s]\n"
                  "  Writing 'system'                                   FAILED (remote: "
                  "'partition write failed')\n"
                  "  fastboot: error: Command failed\n");
    // Lines that are empty or hold only spaces are not shown and take none of the three places: of
    // this output just the FAILED line is left, indented by two spaces.
    EXPECT_EQ(cli::FailureDetail(Failed("\n  \nFAILED (remote: locked)\n\n")),
              std::string(kHead) + "  FAILED (remote: locked)\n");
    // Empty output still gets a line of its own below the head, so the command is not followed by
    // nothing.
    EXPECT_EQ(cli::FailureDetail(Failed("")), std::string(kHead) + "  (nothing)\n");
}

TEST(FailureDetailTest, IsEmptyWithoutAFailedWrite) {
    EXPECT_EQ(cli::FailureDetail(cli::WatchedRunner::Report{}), "");
    EXPECT_EQ(cli::FailureNote(cli::WatchedRunner::Report{}), "");
}

TEST(FailureDetailTest, AsANoteItEndsWithoutALineBreak) {
    // The same text as the detail has for this output, less its final "\n".
    EXPECT_EQ(cli::FailureNote(Failed("FAILED (remote: locked)\n")),
              std::string(kHead) + "  FAILED (remote: locked)");
}

// Where an interrupted run left the device: a second Ctrl-C cuts the command under way short;
// a closing console leaves it to fastboot, which has no console of its own.
struct EndingCase {
    const char* name;
    Kind running;
    bool consoleClosed;
    // Written with the Windows wording for the cause; the test puts in the platform's own before
    // it compares.
    std::string ending;
};

class EndingTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(EndingTest, SaysWhereTheDeviceWasLeft) {
    cli::WatchedRunner::Report report;
    // The step running and the step last written differ on purpose, so the ending shows which one
    // was used: with nothing or a poll running it names step 5, with a write or a reboot running
    // it names step 6.
    report.running = GetParam().running;
    report.runningStep = "[6 of 10] Flashing kernel";
    report.writtenStep = "[5 of 10] Flashing bootloader";
    report.writeFinished = true;
    // What closed the console is the platform's to say: "the console closed" on Windows,
    // which signal came on POSIX.
    std::string ending = GetParam().ending;
    const std::string cause = "the console closed";
    // Endings that do not mention the cause, such as those for idle or a write cut short, are
    // compared as they stand.
    if (const std::size_t at = ending.find(cause); at != std::string::npos) {
        ending.replace(at, cause.size(), platform::ClosingCause());
    }
    EXPECT_EQ(cli::Ending(report, GetParam().consoleClosed), ending);
}

// Shared by three cases: when no write or reboot is running, a closed console changes nothing in
// the text, and a poll counts as idle.
const std::string kAfterBootloader =
    "Interrupted after [5 of 10] Flashing bootloader, which finished. The device was left in "
    "fastboot mode; run the recovery again.";

INSTANTIATE_TEST_SUITE_P(
    Commands, EndingTest,
    ::testing::Values(
        EndingCase{"idle", Kind::kNone, false, kAfterBootloader},
        EndingCase{"idle_console_closed", Kind::kNone, true, kAfterBootloader},
        EndingCase{"poll_console_closed", Kind::kPoll, true, kAfterBootloader},
        EndingCase{"write_cut_short", Kind::kWrite, false,
                   "Interrupted again: [6 of 10] Flashing kernel was cut short. The device was "
                   "left in fastboot mode; run the recovery again."},
        EndingCase{"write_console_closed", Kind::kWrite, true,
                   "Interrupted: the console closed during [6 of 10] Flashing kernel, which "
                   "fastboot finishes on its own. The device is then left in fastboot mode; run "
                   "the recovery again."},
        EndingCase{"reboot_console_closed", Kind::kReboot, true,
                   "Interrupted: the console closed during the reboot after [6 of 10] Flashing "
                   "kernel, which fastboot sends on its own. The device is rebooting; put it into "
                   "fastboot mode again and run the recovery again."}),
    [](const auto& info) { return std::string(info.param.name); });

// Completion needs both the last step written and the reboot sent after it. Each half is taken
// away in turn below, starting from a report that has both.
TEST(ReportsTest, ARunInterruptedAfterItsFinalRebootCompleted) {
    cli::WatchedRunner::Report report;
    report.writtenStep = "[10 of 10] Erasing FAT";
    report.writeFinished = true;
    report.rebooted = true;
    EXPECT_TRUE(cli::RanToTheEnd(report));
    EXPECT_EQ(cli::WhereLeft(report),
              "Completed: every step finished and the device was sent its final reboot.");
    // All steps are written, but without the reboot the run has not reached its end.
    report.rebooted = false;
    EXPECT_FALSE(cli::RanToTheEnd(report));
    report.rebooted = true;
    // A reboot sent and a finished write are not enough either: with step 1 of 10 as the last one
    // written, nine steps are still to come.
    report.writtenStep = "[1 of 10] Resizing partition";
    EXPECT_FALSE(cli::RanToTheEnd(report));
}

}  // namespace
