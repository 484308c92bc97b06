// The service bench's table as a technician sees it: the runner on a pseudo-terminal, its
// output read by a terminal that rewraps its lines when the window is resized.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "cli/bench_view.h"
#include "tests/cli/cli_calls_posix.h"
#include "tests/cli/stalled_run_posix.h"
#include "tests/cli/user_folder_copy.h"
#include "tests/support/child_process_posix.h"
#include "tests/support/rewrapping_terminal.h"

namespace {

using testing_support::Child;
using testing_support::ChildOptions;
using testing_support::kCli;
using testing_support::RewrappingTerminal;
using testing_support::StalledRun;
using testing_support::UserFolderCopy;

// The step column is 30 characters wide here and 10 in kShortHeads, just enough for "[6 of 10] ".
// With 12 for the port and 5 for "State", the long heads take 47 columns, so they cannot stand on
// one row of a window 40 or 30 columns wide.
const std::string kHeads = "Port        Step                          State";
const std::string kShortHeads = "Port        Step      State";

// The runner in a terminal window of 100 columns and 24 rows.
class CliBenchScreenTest : public testing::Test {
  protected:
    void Start(const std::vector<std::string>& args) {
        ChildOptions options;
        // SignalGroup later sends SIGINT to the runner's group, so the runner needs one apart from
        // the test's own.
        options.ownGroup = true;
        // Must agree with the size the terminal member is built with, or the two sides would wrap
        // lines differently.
        options.terminalColumns = 100;
        options.terminalRows = 24;
        cli = std::make_unique<Child>(args, options);
    }
    // The terminal shows what the runner wrote so far.
    void Show() {
        // Output() holds everything since the start, so the part before fed is skipped; feeding it
        // twice would draw it twice.
        terminal.Feed(cli->Output().substr(fed));
        fed = cli->Output().size();
    }
    // The window resized.
    void Resize(int columns) {
        // What was written for the old width has to reach the terminal before its size changes, so
        // that the resize rewraps it as a real window would.
        Show();
        cli->ResizeTerminal(columns, 24);
        terminal.Resize(columns, 24);
    }
    // Waits until the runner has drawn table anew, for a window of that many columns.
    ::testing::AssertionResult WaitForTable(const cli::BenchTable& table, int columns) {
        // The expected bytes begin with the sequence that erases from the cursor to the end of the
        // screen, which ties the match to a whole redraw.
        std::string drawn = "\x1b[J";
        // The expected rows come from TableLines itself, so this tells when a table was drawn; the
        // literal rows in the tests check how it looks.
        for (const std::string& line : cli::TableLines(table, {24, columns})) {
            drawn += line + "\r\n";
        }
        // One more than is there already: back at 100 columns the same bytes stand in the output
        // from before the resizes, and that old copy must not count.
        if (cli->ReadUntil(drawn, Occurrences(drawn) + 1)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no table drawn for " << columns << " columns:\n"
                                             << cli->Output();
    }
    int Occurrences(const std::string& text) const {
        int count = 0;
        for (std::size_t at = cli->Output().find(text); at != std::string::npos;
             at = cli->Output().find(text, at + 1)) {
            ++count;
        }
        return count;
    }
    std::string Text() const {
        std::string text;
        // The bar makes empty rows and leading blanks visible in a failure message.
        for (const std::string& line : terminal.Lines()) text += "|" + line + "\n";
        return text;
    }
    // The lines of the table whose tally is given, from there to the cursor.
    std::vector<std::string> TableFrom(const std::string& tally) const {
        const std::vector<std::string> lines = terminal.Lines();
        for (std::size_t at = 0; at < lines.size(); ++at) {
            // The whole row must equal the tally. Without such a row the result is empty, so the
            // size checks in the tests fail before any row is taken.
            if (lines[at] == tally) return {lines.begin() + at, lines.end()};
        }
        return {};
    }

    // Null until Start, which each test calls before using the other helpers.
    std::unique_ptr<Child> cli;
    RewrappingTerminal terminal{100, 24};
    std::size_t fed = 0;
};

TEST_F(CliBenchScreenTest, TheTableShowsFromTheStartInPortOrderAndLeavesNoCopyOnAResize) {
    // No device is listed under this scenario, which holds the bench in its waiting state until
    // ReplaceScenario.
    StalledRun run("bench-screen", "device usb:1-10\nabsent 1000000\n");
    Start({kCli[0], "--all"});
    // Before any device: the tally says what the bench waits for, below it the heads.
    ASSERT_TRUE(cli->ReadUntil(kHeads + "\r\n")) << cli->Output();
    Show();
    EXPECT_EQ(TableFrom("waiting for devices, 0 completed, 0 failed"),
              (std::vector<std::string>{"waiting for devices, 0 completed, 0 failed", kHeads, ""}))
        << Text();

    // usb:1-2 is held at its system write while the others end.
    run.folder.ReplaceScenario(
        "device usb:1-10\nreboot-absent 0\ndevice usb:1-2\nreboot-absent 0\nhang system 0.01\n"
        "device usb:1-3\nreboot-absent 0\nfail kernel\n");
    // This shows just that usb:1-2 has reached its held write; the other two may still be running,
    // so the wait for the table follows.
    ASSERT_TRUE(run.calls.WaitFor("-s usb:1-2 flash system"));
    const std::string tally = "1 working, 1 completed, 1 failed";
    // Ports sort by number: usb:1-10 comes last, though it is first in the scenario and would
    // precede usb:1-2 as text.
    const cli::BenchTable held{tally,
                               {{"usb:1-2", "[8 of 10] Flashing system", "writing"},
                                {"usb:1-3", "[6 of 10] Flashing kernel", "FAILED"},
                                {"usb:1-10", "[10 of 10] Erasing FAT", "completed"}}};
    ASSERT_TRUE(WaitForTable(held, 100));
    Show();
    const std::vector<std::string> table{tally,
                                         kHeads,
                                         "usb:1-2     [8 of 10] Flashing system     writing",
                                         "usb:1-3     [6 of 10] Flashing kernel     FAILED",
                                         "usb:1-10    [10 of 10] Erasing FAT        completed",
                                         ""};
    EXPECT_EQ(TableFrom(tally), table) << Text();

    // The technician's window: narrowed twice, widened twice.
    for (const int columns : {40, 30, 60, 100}) {
        Resize(columns);
        ASSERT_TRUE(WaitForTable(held, columns));
        Show();
        // Either heads may be in use, depending on the width, so their sum is checked. At 40
        // columns the 47-character heads rewrap onto two rows; a redraw that went up too few rows
        // would leave a second copy.
        EXPECT_EQ(terminal.Count(kHeads) + terminal.Count(kShortHeads), 1)
            << columns << " columns:\n"
            << Text();
        // The same for a device's row, since a stale row could remain even where the old heads
        // were erased.
        EXPECT_EQ(terminal.Count("usb:1-3     [6 of 10] FAILED") +
                      terminal.Count("usb:1-3     [6 of 10] Flashing kernel     FAILED"),
                  1)
            << columns << " columns:\n"
            << Text();
    }
    // Back at 100 columns, the table must match the one from before the resizes row for row.
    EXPECT_EQ(TableFrom(tally), table) << Text();

    // Ctrl-C: the write ends, and the table left says what the summary says.
    cli->SignalGroup(SIGINT);
    // The hold is opened after this message; opened sooner, the write could end before the runner
    // had taken the Ctrl-C, and usb:1-2 would go on to its next step.
    ASSERT_TRUE(cli->ReadUntil("Stopping after the fastboot commands under way")) << cli->Output();
    run.holds.Open();
    const testing_support::ChildOutcome outcome = cli->Finish();
    // 128 plus 2, the number of SIGINT, as shells report it.
    EXPECT_EQ(outcome.status, 130) << outcome.output;
    Show();
    const std::string final = "1 completed, 1 failed, 1 stopped by Ctrl-C";
    const std::vector<std::string> left = TableFrom(final);
    // Guards begin() + 6 below; the rows after the sixth, the rest of the summary, are not
    // compared.
    ASSERT_GE(left.size(), 6u) << Text();
    EXPECT_EQ(std::vector<std::string>(left.begin(), left.begin() + 6),
              (std::vector<std::string>{final, kHeads,
                                        "usb:1-2     [8 of 10] Flashing system     stopped by "
                                        "Ctrl-C",
                                        "usb:1-3     [6 of 10] Flashing kernel     FAILED",
                                        "usb:1-10    [10 of 10] Erasing FAT        completed",
                                        "Interrupted. Where each device was left:"}))
        << Text();
    EXPECT_EQ(terminal.Count(kHeads) + terminal.Count(kShortHeads), 1) << Text();
    EXPECT_TRUE(cli->WaitForLeftovers()) << "what the runner left running did not end";
}

TEST_F(CliBenchScreenTest, ASessionThatEndsLeavesTheTableAsTheSummaryCountsIt) {
    UserFolderCopy folder("bench-screen-end");
    folder.Scenario(
        "device usb:1-1\nreboot-absent 0\ndevice usb:1-2\nreboot-absent 0\n"
        "fail kernel\n");
    Start({kCli[0], "--all", "--wait", "1"});
    const testing_support::ChildOutcome outcome = cli->Finish();
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    Show();
    // No device is working any more, so the final tally has no "working" part and must agree with
    // the summary line right below the table.
    const std::vector<std::string> left = TableFrom("1 completed, 1 failed");
    ASSERT_GE(left.size(), 5u) << Text();
    EXPECT_EQ(
        std::vector<std::string>(left.begin(), left.begin() + 5),
        (std::vector<std::string>{
            "1 completed, 1 failed", kHeads, "usb:1-1     [10 of 10] Erasing FAT        completed",
            "usb:1-2     [6 of 10] Flashing kernel     FAILED", "Summary: 1 completed, 1 failed."}))
        << Text();
    // The window kept its 100 columns, so the long heads alone are counted; a second copy would
    // mean a redraw did not replace the table before it.
    EXPECT_EQ(terminal.Count(kHeads), 1) << Text();
}

TEST_F(CliBenchScreenTest, ASessionWithoutADeviceTakesItsEmptyTableAway) {
    UserFolderCopy folder("bench-screen-none");
    folder.Scenario("device usb:1-1\nabsent 1000000\n");
    Start({kCli[0], "--all", "--wait", "1"});
    const testing_support::ChildOutcome outcome = cli->Finish();
    EXPECT_EQ(outcome.status, 3) << outcome.output;
    Show();
    // The whole screen is compared, not the part from a tally on, so a leftover tally or heads
    // would fail here. The last, empty row is the cursor's.
    EXPECT_EQ(terminal.Lines(), (std::vector<std::string>{
                                    "Checking the images...",
                                    "No Tavik QM in fastboot mode appeared within 1 second.", ""}))
        << Text();
}

}  // namespace
