// The progress log: what the log box shows after each append, and the idle reset.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fakes.h"
#include "tests/support/virtual_clock.h"
#include "ui/run_state.h"

namespace {

using testing_support::EventLog;
using testing_support::RecordingWindow;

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
    state.m_nIdleSeconds = 57;
    state.AppendLog("", false);
    EXPECT_EQ(state.m_nIdleSeconds.load(), 0);
    EXPECT_EQ(events->Events(), (std::vector<std::string>{"focus", "text:", "scroll"}));
}

TEST_F(ProgressLogTest, EmptyingKeepsTheShownLogAndStartsAfresh) {
    state.AppendLog("Completed.", false);
    state.EmptyLog();
    EXPECT_EQ(window->Text(), "Completed.");
    EXPECT_TRUE(state.GetLog().IsEmpty());
    state.AppendLog("next", true);
    EXPECT_EQ(window->Text(), "next.. Setup.");
}

TEST_F(ProgressLogTest, TextPutInDirectlyIsReplacedByTheNextAppend) {
    state.AppendLog("a", true);
    state.ShowText("Connected");
    state.AppendLog("b", true);
    EXPECT_EQ(window->Text(), "ab.. Setup.");
}

TEST_F(ProgressLogTest, AfterDetachNothingReachesTheWindowButTheLogGrows) {
    state.AppendLog("a", false);
    state.DetachWindow();
    state.AppendLog("b", true);
    state.EnableButton(ui::Button::Exit, false);
    state.ShowText("x");
    EXPECT_EQ(window->Text(), "a");
    EXPECT_TRUE(window->Enabled(ui::Button::Exit));
    EXPECT_EQ(state.GetLog().str(), "ab");
}

TEST_F(ProgressLogTest, ConcurrentCallersNeverInterleaveAndKeepTheirOrder) {
    constexpr int kEach = 200;
    auto writer = [this](char tag) {
        for (int i = 0; i < kEach; ++i) state.AppendLog(std::string{tag, '.'}.c_str(), true);
    };
    std::thread first(writer, 'a');
    std::thread second(writer, 'b');
    first.join();
    second.join();

    const std::string log = state.GetLog().str();
    ASSERT_EQ(log.size(), 4u * kEach);
    // Every text the window was given is the log as it stood after one whole append.
    for (const std::string& shown : events->With("text:")) {
        ASSERT_GE(shown.size(), 9u);
        EXPECT_EQ(shown.substr(shown.size() - 9), ".. Setup.");
        EXPECT_EQ(log.compare(0, shown.size() - 9, shown, 0, shown.size() - 9), 0);
    }
    EXPECT_EQ(events->With("text:").back(), log + ".. Setup.");
}

}  // namespace
