// The progress log: what the log box shows after each append, and the idle reset.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fakes.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/wait_until.h"
#include "ui/run_state.h"

namespace {

using testing_support::EventLog;
using testing_support::RecordingWindow;

// Googletest builds a new fixture for each test, so log, counter and window start afresh. The
// members must stay in this order: the window is built from events, and the state from the window.
class ProgressLogTest : public ::testing::Test {
  protected:
    std::shared_ptr<EventLog> events = std::make_shared<EventLog>();
    std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>(events);
    ui::RunState state{window, ui::RunServices{}};
};

struct Append {
    std::string text;
    bool suffix;
};

// The appends run in order on one state, and the text is compared once, after the last. The name
// becomes part of the test's name, so it has to be unique within the suite.
struct ShownCase {
    const char* name;
    std::vector<Append> appends;
    std::string shown;
};

class ShownTextTest : public ProgressLogTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ShownTextTest, ShowsTheLogWithTheSuffixOfTheLastCallOnly) {
    for (const Append& append : GetParam().appends)
        state.AppendLog(append.text.c_str(), append.suffix);
    EXPECT_EQ(window->Text(), GetParam().shown);
}

// The suffix is ".. Setup.", added to the shown text but not to the log. A log ending in a full
// stop therefore shows three dots: "fwbl1." gives "fwbl1... Setup.". After "a" and "b", both with
// the suffix, the box shows "ab.. Setup.", not "a.. Setup.b.. Setup.".
INSTANTIATE_TEST_SUITE_P(
    Appends, ShownTextTest,
    ::testing::Values(
        ShownCase{"suffix_after_full_stop",
                  {{"[2 of 10] Flashing fwbl1.", true}},
                  "[2 of 10] Flashing fwbl1... Setup."},
        ShownCase{
            "suffix_on_a_new_line", {{"Reboot device.\r\n", true}}, "Reboot device.\r\n.. Setup."},
        ShownCase{"suffix_never_accumulates", {{"a", true}, {"b", true}}, "ab.. Setup."},
        ShownCase{"clear_flag_removes_suffix", {{"a", true}, {"b", false}}, "ab"},
        ShownCase{"empty_text_shows_log_again", {{"a", false}, {"", true}}, "a.. Setup."},
        ShownCase{"empty_text_without_suffix", {{"a", true}, {"", false}}, "a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressLogTest, EveryAppendResetsTheCounterFocusesShowsAndScrolls) {
    // Any positive value would do; it makes the reset to 0 visible.
    state.m_nIdleSeconds = 57;
    state.AppendLog("", false);
    EXPECT_EQ(state.m_nIdleSeconds.load(), 0);
    // The whole event list is compared, so the order counts too. The log is empty, hence nothing
    // after "text:".
    EXPECT_EQ(events->Events(), (std::vector<std::string>{"focus", "text:", "scroll"}));
}

TEST_F(ProgressLogTest, AnAppendNeverRevivesAStoppedWatchdog) {
    // -1 marks a stopped watchdog. An append resets a running counter to 0 but has to leave this
    // value alone.
    state.m_nIdleSeconds = -1;
    state.AppendLog("late.", true);
    EXPECT_EQ(state.m_nIdleSeconds.load(), -1);
    EXPECT_EQ(window->Text(), "late... Setup.") << "the text itself is still shown";
}

TEST_F(ProgressLogTest, EndingTheRunKeepsTheShownLogAndStartsAfresh) {
    state.AppendLog("Completed.", false);
    state.EndRun();
    EXPECT_EQ(window->Text(), "Completed.");
    EXPECT_TRUE(state.GetLog().IsEmpty());
    EXPECT_EQ(state.m_nIdleSeconds.load(), -1);
    // The box still showed "Completed." until here. That the new text stands alone proves that
    // EndRun emptied the log itself.
    state.AppendLog("next", true);
    EXPECT_EQ(window->Text(), "next.. Setup.");
}

struct ReportCase {
    const char* name;
    std::int32_t idleBefore;
    bool newRunStarted;  // Start pressed again since the watchdog's run began
    bool reported;
};

class WatchdogReportTest : public ProgressLogTest,
                           public ::testing::WithParamInterface<ReportCase> {};

TEST_P(WatchdogReportTest, IsMadeOnlyWhileItsOwnRunIsUnderWay) {
    // The serial ties the later report to this run; another NextRunSerial call makes it out of
    // date.
    const std::uint32_t nSerial = state.NextRunSerial();
    state.AppendLog("[6 of 10] Flashing kernel.", true);
    if (GetParam().newRunStarted) state.NextRunSerial();
    // Set after the append above, which would itself put a running counter back to 0.
    state.m_nIdleSeconds = GetParam().idleBefore;
    const auto before = window->Text();
    const auto eventsBefore = events->Events().size();

    state.AppendLogForRun(nSerial, "Error : Flashing failed.", false);

    // The report joins the log with no separator, and the earlier suffix goes because the report
    // is made without one.
    const std::string reported = "[6 of 10] Flashing kernel.Error : Flashing failed.";
    EXPECT_EQ(state.GetLog().str(), GetParam().reported ? reported : "[6 of 10] Flashing kernel.");
    EXPECT_EQ(window->Text(), GetParam().reported ? reported : before);
    EXPECT_EQ(state.m_nIdleSeconds.load(), GetParam().reported ? 0 : GetParam().idleBefore);
    // A report that is made adds the three events of an append: focus, text and scroll.
    EXPECT_EQ(events->Events().size(), eventsBefore + (GetParam().reported ? 3 : 0))
        << "a report that is not made does not touch the window either";
}

// Two conditions are tested apart. In run_ended the serial is still current and only the -1 stops
// the report; in next_run_started the counter is running at 0 and only the old serial stops it.
// The last case combines both.
INSTANTIATE_TEST_SUITE_P(Runs, WatchdogReportTest,
                         ::testing::Values(ReportCase{"run_under_way", 240, false, true},
                                           ReportCase{"run_ended", -1, false, false},
                                           ReportCase{"next_run_started", 0, true, false},
                                           ReportCase{"next_run_ended_too", -1, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressLogTest, TextPutInDirectlyIsReplacedByTheNextAppend) {
    state.AppendLog("a", true);
    state.ShowText("Connected");
    state.AppendLog("b", true);
    EXPECT_EQ(window->Text(), "ab.. Setup.");
}

// What became of Install Driver shows below whatever a run last showed, touches neither the
// run's log nor its watchdog, and the run's next text replaces it.
TEST_F(ProgressLogTest, ANoteShowsBelowTheLogWithoutJoiningIt) {
    // With nothing shown yet, the note gets no line break before it; later notes are put after
    // "\r\n".
    state.ShowNote("Installed.");
    EXPECT_EQ(window->Text(), "Installed.") << "no run has shown anything yet";
    state.ShowText("Please connect.\r\nNo permission.");
    state.m_nIdleSeconds = 7;
    state.ShowNote("The udev rule was not installed.");
    EXPECT_EQ(window->Text(),
              "Please connect.\r\nNo permission.\r\nThe udev rule was not installed.");
    EXPECT_EQ(events->Events().back(), "scroll");
    state.ShowText("Connected");
    EXPECT_EQ(window->Text(), "Connected");
    state.AppendLog("[1 of 10] Resizing partition.", true);
    state.ShowNote("Installed.");
    EXPECT_EQ(window->Text(), "[1 of 10] Resizing partition... Setup.\r\nInstalled.");
    EXPECT_EQ(state.GetLog().str(), "[1 of 10] Resizing partition.");
    EXPECT_EQ(state.m_nIdleSeconds.load(), 0) << "only the append reset the counter";
    // Not 0, so that a note resetting the counter would be noticed.
    state.m_nIdleSeconds = 7;
    state.ShowNote("again");
    EXPECT_EQ(state.m_nIdleSeconds.load(), 7);
    state.AppendLog("Completed.", false);
    state.EndRun();
    state.ShowNote("Installed.");
    // The append rebuilt the text from the log, which dropped both earlier notes. The new note
    // goes below the text still on show, although EndRun has emptied the log.
    EXPECT_EQ(window->Text(), "[1 of 10] Resizing partition.Completed.\r\nInstalled.");
    EXPECT_TRUE(state.GetLog().IsEmpty());
}

TEST_F(ProgressLogTest, AfterDetachNothingReachesTheWindowButTheLogGrows) {
    state.AppendLog("a", false);
    state.DetachWindow();
    state.AppendLog("b", true);
    // Button changes are dropped after the detach as well, so Exit still counts as enabled below.
    state.EnableButton(ui::Button::Exit, false);
    state.ShowText("x");
    EXPECT_EQ(window->Text(), "a");
    EXPECT_TRUE(window->Enabled(ui::Button::Exit));
    EXPECT_EQ(state.GetLog().str(), "ab");
}

TEST_F(ProgressLogTest, ConcurrentCallersNeverInterleaveAndKeepTheirOrder) {
    constexpr int kEach = 200;
    std::atomic<int> ready{0};
    auto writer = [&](char tag) {
        // Both begin together, so that their appends do meet.
        ++ready;
        while (ready.load() < 2) {
        }
        for (int i = 0; i < kEach; ++i) {
            // Tokens look like "a0;" and "b17;": the tag tells the writer, the number its order,
            // and the semicolon where one append ends.
            state.AppendLog((std::string{tag} + std::to_string(i) + ";").c_str(), true);
        }
    };
    testing_support::BoundedThread first("the first writer to end", [&] { writer('a'); });
    testing_support::BoundedThread second("the second writer to end", [&] { writer('b'); });
    first.Join();
    second.Join();

    // Each writer's tokens are whole and come in the order it wrote them.
    const std::string log = state.GetLog().str();
    // The number expected next from each writer.
    std::map<char, int> next{{'a', 0}, {'b', 0}};
    std::istringstream tokens(log);
    for (std::string token; std::getline(tokens, token, ';');) {
        ASSERT_GE(token.size(), 2u) << token;
        // Checked before the lookup below, since operator[] would add an entry for an unknown tag.
        ASSERT_EQ(next.count(token[0]), 1u) << token;
        ASSERT_EQ(token.substr(1), std::to_string(next[token[0]]++)) << "torn or out of order";
    }
    // Also catches tokens missing from a writer's end, which the loop cannot notice.
    EXPECT_EQ(next, (std::map<char, int>{{'a', kEach}, {'b', kEach}}));
    // Every text the window was given is the log as it stood after one whole append, each
    // one token longer than the one before: the window never goes back to an older log.
    std::size_t shownBefore = 0;
    for (const std::string& shown : events->With("text:")) {
        // The suffix is 9 characters long. On a shorter text the unsigned subtraction below would
        // wrap round.
        ASSERT_GE(shown.size(), 9u);
        EXPECT_EQ(shown.substr(shown.size() - 9), ".. Setup.");
        const std::size_t length = shown.size() - 9;
        ASSERT_GT(length, shownBefore) << "an older log shown after a newer one";
        EXPECT_EQ(log.compare(0, length, shown, 0, length), 0);
        // The first semicolon from the old length on has to be the last character now shown. With
        // "a0;b0;" and 3 characters shown before, it is found at 5, which is 6 - 1.
        EXPECT_EQ(log.find(';', shownBefore), length - 1) << "not exactly one more token";
        shownBefore = length;
    }
    EXPECT_EQ(events->With("text:").back(), log + ".. Setup.");
}

}  // namespace
