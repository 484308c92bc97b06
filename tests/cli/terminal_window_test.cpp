// Whole runs printed by the terminal window: plain lines when piped, a live status line on a
// terminal, and the progress the runner reads for its exit status.
#include "cli/terminal_window.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/run_fixture.h"

namespace {

using testing_support::Fixture;
using testing_support::ScriptedRunner;

// Drives whole scripted runs through cli::TerminalWindow and checks the bytes it writes and the
// progress it reports. A test picks the kind of terminal with Use(), may script one command with
// FailOn(), then starts the run; both must come before the start. The text below is what a piped
// run prints, and the live displays must come down to the same lines once their redraws are
// undone.
const std::string kCompletedLines =
    "Please connect a Tavik QM in fastboot mode.\n"
    "Connected\n" +
    testing_support::CompletedLines() + "\n";

class TerminalWindowTest : public testing_support::RunFixture {
  protected:
    void Use(platform::Terminal kind) {
        terminal = std::make_shared<cli::TerminalWindow>(out, kind);
        UseWindow(terminal);
    }
    // StartAndRun() has already driven the run, so the zero wait just fetches the progress. It is
    // taken before FinishLine().
    cli::TerminalWindow::Progress RunAndFinish() {
        StartAndRun();
        const auto progress = terminal->WaitForEnd(std::chrono::milliseconds(0));
        terminal->FinishLine();
        return progress;
    }
    // Answers the commands whose line contains word with transcript after nMilliseconds; nullopt
    // leaves the others without an answer from here. The transcript may be a good one, the failure
    // then coming from the delay. The lambda copies word as a pointer, so it must point to text
    // that outlives the run, such as a literal.
    void FailOn(const char* word, std::string transcript, std::uint32_t nMilliseconds = 0) {
        device = [=](const std::string& line, int) -> std::optional<ScriptedRunner::Answer> {
            if (line.find(word) != std::string::npos) {
                return ScriptedRunner::Answer{transcript, nMilliseconds};
            }
            return std::nullopt;
        };
    }

    std::ostringstream out;
    std::shared_ptr<cli::TerminalWindow> terminal;
};

TEST_F(TerminalWindowTest, PipedSuccessIsThePlainLogLineByLine) {
    Use(platform::Terminal::kNone);
    const auto progress = RunAndFinish();
    EXPECT_EQ(out.str(), kCompletedLines);
    EXPECT_TRUE(progress.over && progress.completed);
    // The last step stays in the progress after the run is over.
    EXPECT_EQ(progress.step, "[10 of 10] Erasing FAT.");
}

TEST_F(TerminalWindowTest, PipedFailureEndsWithTheErrorAndIsNotCompleted) {
    Use(platform::Terminal::kNone);
    FailOn("tzsw", Fixture("new-flash-fail.txt"));
    const auto progress = RunAndFinish();
    const std::string lines = out.str();
    // 25 is the length of the error line with its line break, so nothing may follow it.
    EXPECT_EQ(lines.substr(lines.size() - 25), "Error : Flashing failed.\n");
    EXPECT_EQ(lines.find("Completed."), std::string::npos);
    EXPECT_TRUE(progress.over);
    EXPECT_FALSE(progress.completed);
}

TEST_F(TerminalWindowTest, PipedWatchdogReportAppearsWhenItIsMade) {
    Use(platform::Terminal::kNone);
    FailOn("r58-kernel", Fixture("new-flash-ok.txt"), 300000);
    RunAndFinish();
    // The kernel command succeeds, but only after 300000 ms. The report therefore lands in the
    // middle of the step's open line, the late ".. Finished." follows on a line of its own, and
    // the run goes on to step 7.
    EXPECT_NE(out.str().find("\n[6 of 10] Flashing kernel.Error : Flashing failed.\n"
                             ".. Finished.\n[7 of 10]"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(out.str().find('\r'), std::string::npos);
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos);
}

TEST_F(TerminalWindowTest, TerminalShowsTheWorkingLineWithItsMarkerInPlace) {
    Use(platform::Terminal::kEscapes);
    RunAndFinish();
    const std::string screen = out.str();
    // CR returns to the line's start and ESC [K erases to its end, so the step and its marker are
    // written afresh each time.
    EXPECT_NE(screen.find("\r\x1b[K[1 of 10] Resizing partition... Setup."), std::string::npos);
    EXPECT_NE(screen.find("\r\x1b[K.. Setup."), std::string::npos)
        << "the marker alone while the device reboots";
    EXPECT_NE(screen.find("\r\x1b[K[10 of 10] Erasing FAT... Finished.\n"), std::string::npos);
    EXPECT_EQ(screen.substr(screen.size() - 14), "\x1b[KCompleted.\n");
    // Stripped of the redraws, the terminal keeps exactly the piped lines.
    std::string kept;
    // Keeps of each line what follows its last erase code, 3 bytes long: "\r\x1b[K..
    // Setup.\r\x1b[KCompleted." leaves "Completed.".
    for (std::size_t start = 0; start < screen.size();) {
        const std::size_t end = screen.find('\n', start);
        std::string line = screen.substr(start, end - start);
        const std::size_t redraw = line.rfind("\x1b[K");
        kept += (redraw == std::string::npos ? line : line.substr(redraw + 3)) + "\n";
        start = end + 1;
    }
    EXPECT_EQ(kept, kCompletedLines);
}

// What a terminal that knows no escape codes shows: CR goes back to the line's start, and
// every other character overwrites the one under the cursor.
std::string Screen(const std::string& bytes) {
    std::string screen;
    std::string line;
    std::size_t column = 0;
    for (char c : bytes) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            // Blanks that a redraw wrote over a longer older text are dropped: "abcd\rxy  "
            // becomes "xy". A line of blanks alone becomes empty, as npos + 1 is 0.
            screen += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
            line.clear();
            column = 0;
        } else {
            // The column never passes the line's end, so a character either extends the line or
            // replaces one: "abc\rX" gives "Xbc".
            if (column == line.size()) line.push_back(c);
            line[column++] = c;
        }
    }
    return screen + line;
}

TEST_F(TerminalWindowTest, PlainTerminalRedrawsInPlaceWithoutEscapeCodes) {
    Use(platform::Terminal::kPlain);
    RunAndFinish();
    const std::string bytes = out.str();
    EXPECT_EQ(bytes.find('\x1b'), std::string::npos);
    EXPECT_NE(bytes.find("\r[1 of 10] Resizing partition... Setup."), std::string::npos) << bytes;
    EXPECT_EQ(Screen(bytes), kCompletedLines);
}

TEST_F(TerminalWindowTest, ClosedWindowShowsNothingOfTheRun) {
    Use(platform::Terminal::kEscapes);
    terminal->Close();
    StartAndRun();
    EXPECT_EQ(out.str(), "");
    // Closing cuts off the progress as well as the text: the end of the run is not reported.
    EXPECT_FALSE(terminal->WaitForEnd(std::chrono::milliseconds(0)).over);
}

TEST_F(TerminalWindowTest, ProgressNamesTheStepUnderWay) {
    Use(platform::Terminal::kNone);
    FailOn("r58-ramdisk", Fixture("new-flash-ok.txt"), 100000);
    // The ramdisk answer needs 100000 ms, far more than the 20000 given here, so the run is left
    // waiting in step 7.
    StartAndRun(20000);
    const auto progress = terminal->WaitForEnd(std::chrono::milliseconds(0));
    EXPECT_FALSE(progress.over);
    EXPECT_EQ(progress.step, "[7 of 10] Flashing ramdisk.");
}

}  // namespace
