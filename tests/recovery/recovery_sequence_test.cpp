// Whole recovery runs on fakes: texts, cues, commands, pauses and buttons in their order.
#include "recovery/recovery_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recovery/sound_cues.h"
#include "recovery/watchdog.h"
#include "tests/support/run_fixture.h"
#include "ui/string_table.h"

namespace {

using testing_support::CompletedLog;
using testing_support::Fixture;
using testing_support::RunFixture;
using testing_support::ScriptedRunner;

// Plays recoveries against a recording window, a scripted fastboot and a simulated clock, then
// compares what was recorded with what a run should do. A test sets its device function first,
// which answers a command or returns nullopt to leave the healthy answer in place, and then starts
// the run. Window, sound and command events land in one list, so order across them can be checked.
// The commands here are the yardstick for a healthy run; the timelines near the end spell out the
// worker's events one by one, and the last tests refuse a thread its start.
const std::vector<std::string> kAllCommands = {
    "fastboot\\fastboot devices ",
    "fastboot\\fastboot flash bootloader .\\fastboot_images\\u-boot_recover_partition_ver.bin ",
    "fastboot\\fastboot reboot ",
    "fastboot\\fastboot devices ",
    "fastboot\\fastboot flash fwbl1 .\\fastboot_images\\bl\\bl1.bin ",
    "fastboot\\fastboot flash bl2 .\\fastboot_images\\bl\\bl2.bin ",
    "fastboot\\fastboot flash tzsw .\\fastboot_images\\bl\\tzsw.bin ",
    "fastboot\\fastboot flash bootloader .\\fastboot_images\\u-boot.bin ",
    "fastboot\\fastboot flash kernel .\\fastboot_images\\r58-kernel ",
    "fastboot\\fastboot flash ramdisk .\\fastboot_images\\r58-ramdisk.img ",
    "fastboot\\fastboot flash system .\\fastboot_images\\r58-system.img ",
    "fastboot\\fastboot flash userdata .\\fastboot_images\\r58-userdata.img ",
    "fastboot\\fastboot erase fat ",
    "fastboot\\fastboot reboot ",
};

// The count includes both device polls and the first reboot: 7 ends with the tzsw write, and 13
// with the final reboot gives the complete list of 14. It must not exceed 14, or the range runs
// past the end.
std::vector<std::string> Expect(std::size_t nFirst, bool withFinalReboot) {
    std::vector<std::string> lines(kAllCommands.begin(), kAllCommands.begin() + nFirst);
    if (withFinalReboot) lines.push_back(kAllCommands.back());
    return lines;
}

// Finds the first event that is equal as a whole, not one that merely contains the text. The
// signed result leaves room for -1 when there is none.
std::ptrdiff_t IndexOf(const std::vector<std::string>& events, const std::string& event) {
    auto it = std::find(events.begin(), events.end(), event);
    return it == events.end() ? -1 : it - events.begin();
}

// Both events happened, the first one before the other.
::testing::AssertionResult Before(const std::vector<std::string>& events, const std::string& first,
                                  const std::string& then) {
    // Only first occurrences are compared, so a later repeat of either event does not count.
    const auto a = IndexOf(events, first);
    const auto b = IndexOf(events, then);
    if (a < 0) return ::testing::AssertionFailure() << "no " << first;
    if (b < 0) return ::testing::AssertionFailure() << "no " << then;
    if (a > b) return ::testing::AssertionFailure() << then << " came before " << first;
    return ::testing::AssertionSuccess();
}

// The search text includes "Completed." because "Reboot device." also stands after step 1;
// searching for that alone would cut the log there. What remains is the ten finished steps and the
// first reboot, followed by the error.
const std::string kFailedLog =
    CompletedLog().substr(0, CompletedLog().find("Reboot device.\r\nCompleted.")) +
    "Error : Flashing failed.";

// The log held in the state is empty although the window still shows the text, so a next run
// starts from nothing.
void ExpectIdleAfterTheRun(const ui::RunState& state,
                           const testing_support::RecordingWindow& window) {
    EXPECT_TRUE(window.Enabled(ui::Button::Start));
    EXPECT_TRUE(window.Enabled(ui::Button::Exit));
    EXPECT_TRUE(window.Enabled(ui::Button::Driver));
    EXPECT_TRUE(state.GetLog().IsEmpty());
    // -1 is the value outside a run; a run that still waits for its first device has 0 here.
    EXPECT_EQ(state.m_nIdleSeconds.load(), -1);
    EXPECT_FALSE(state.m_bBusySound.load());
}

class RecoveryRunTest : public RunFixture {};

TEST_F(RecoveryRunTest, SuccessShowsTheThirteenLinesAndRebootsTwice) {
    StartAndRun();

    EXPECT_EQ(window->Text(), CompletedLog());
    EXPECT_EQ(Commands(), kAllCommands);
    // Twelve cues in all: one at the start, one for each of the ten steps and one at the end. The
    // reboots have none.
    std::vector<std::string> cues = {".\\sounds\\start.wav"};
    cues.insert(cues.end(), 10, ".\\sounds\\lvfin.wav");
    cues.push_back(".\\sounds\\fin.wav");
    EXPECT_EQ(Cues(), cues);
    ExpectIdleAfterTheRun(*state, *window);
    EXPECT_EQ(clock.LiveThreads(), 0) << "watchdog and busy loop end on their own";

    EXPECT_TRUE(Before(events->Events(), "text:" + CompletedLog(), "play:.\\sounds\\fin.wav"))
        << "the finish cue follows the final text";
}

TEST_F(RecoveryRunTest, StartThenPromptThenConnectedThenExitLocked) {
    StartAndRun();
    const auto all = events->Events();
    ASSERT_GE(all.size(), 6u);
    // The buttons are locked before the prompt shows and before the first command, so no second
    // run can be started from the window meanwhile.
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 5),
              (std::vector<std::string>{"enable:Start=0", "enable:Driver=0", "focus",
                                        "text:Please connect a Tavik QM in fastboot mode.",
                                        "run:fastboot\\fastboot devices "}));
    const auto connected = IndexOf(all, "text:Connected");
    // At least 1, and below the last index in the next line, because the neighbours on both sides
    // are read.
    ASSERT_GE(connected, 1);
    ASSERT_LT(connected + 1, std::ssize(all));
    EXPECT_EQ(all[connected - 1], "play:.\\sounds\\start.wav");
    EXPECT_EQ(all[connected + 1], "enable:Exit=0");
    // With hands back the events without their prefix, so "enable:Start=1" is compared as
    // "Start=1". The last three show the order in which the buttons come back.
    const auto enables = events->With("enable:");
    ASSERT_GE(enables.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(enables.end() - 3, enables.end()),
              (std::vector<std::string>{"Start=1", "Exit=1", "Driver=1"}));
}

TEST_F(RecoveryRunTest, EveryStepRunsWithTheSetupMarkerShowing) {
    // Filled from inside the device function, so it holds what the window showed while a command
    // ran, not before or after it.
    std::vector<std::string> shownDuringCommands;
    device = [&](const std::string& line, int) -> std::optional<ScriptedRunner::Answer> {
        if (line.find(" devices") == std::string::npos)
            shownDuringCommands.push_back(window->Text());
        return std::nullopt;
    };
    StartAndRun();
    // The 14 commands less the two device polls, which run without the marker.
    ASSERT_EQ(shownDuringCommands.size(), 12u);
    for (const std::string& shown : shownDuringCommands) {
        // ".. Setup." is nine characters long, so this compares the end of the text.
        EXPECT_EQ(shown.substr(shown.size() - 9), ".. Setup.") << shown;
    }
    // The marker is only shown after the log and must be gone from the final text.
    EXPECT_EQ(window->Text().find(".. Setup."), std::string::npos);
}

struct FailureCase {
    const char* name;
    const char* failingLine;   // the command whose device refuses it
    std::string transcript;    // what fastboot printed for the refusal
    std::size_t nCommandsRun;  // of kAllCommands, before any final reboot
    // True only for step 1, whose refusal does not stop the run.
    bool completes;
};

class StepFailureTest : public RecoveryRunTest,
                        public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StepFailureTest, SkipsLaterCommandsButLogsAndCuesEveryStep) {
    const FailureCase& failure = GetParam();
    // Matches part of the command line, so the text must fit a single step: "u-boot_recover" hits
    // step 1 but not the later write of u-boot.bin.
    device = [&](const std::string& line, int) -> std::optional<ScriptedRunner::Answer> {
        if (line.find(failure.failingLine) != std::string::npos)
            return ScriptedRunner::Answer{failure.transcript};
        return std::nullopt;
    };
    StartAndRun();

    EXPECT_EQ(Commands(), Expect(failure.nCommandsRun, failure.completes));
    EXPECT_EQ(window->Text(), failure.completes ? CompletedLog() : kFailedLog);
    const auto cues = Cues();
    // A failure skips the commands of the later steps but not their cues, so the count stays at
    // ten.
    EXPECT_EQ(std::count(cues.begin(), cues.end(), ".\\sounds\\lvfin.wav"), 10);
    EXPECT_EQ(cues.back(), failure.completes ? ".\\sounds\\fin.wav" : ".\\sounds\\fail.wav");
    if (!failure.completes) {
        // On success the order is the other way round: there the text comes before the cue.
        EXPECT_TRUE(Before(events->Events(), "play:.\\sounds\\fail.wav", "text:" + kFailedLog))
            << "the failure cue comes before its text";
    }
    ExpectIdleAfterTheRun(*state, *window);
}

// A refusal at tzsw leaves 7 commands and no final reboot; the one at step 1 leaves 13 and the
// reboot, the whole list. The old client prints that it finished even after a refusal, so that
// word alone must not count as success, and neither may an empty output.
INSTANTIATE_TEST_SUITE_P(
    Steps, StepFailureTest,
    ::testing::Values(
        FailureCase{"step1_is_not_judged", "u-boot_recover", Fixture("new-flash-fail.txt"), 13,
                    true},
        FailureCase{"step4_new_client", "tzsw", Fixture("new-flash-fail.txt"), 7, false},
        FailureCase{"step4_old_client_still_says_finished", "tzsw", Fixture("old-flash-fail.txt"),
                    7, false},
        FailureCase{"step6_image_missing", "r58-kernel", Fixture("new-flash-nofile.txt"), 9, false},
        FailureCase{"step10_erase", "erase fat", Fixture("new-erase-fail.txt"), 13, false},
        FailureCase{"step2_no_output", "fwbl1", "", 5, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct WaitCase {
    const char* name;
    std::string listing;
};

class DeviceWaitTest : public RecoveryRunTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(DeviceWaitTest, KeepsPollingUntilExactlyTheBoardIsListed) {
    // Calls are numbered from 0, so calls 0 to 4 get the wrong listing and call 5 finds the board.
    constexpr int kWrongPolls = 5;
    device = [&](const std::string& line, int nCall) -> std::optional<ScriptedRunner::Answer> {
        if (line.find(" devices") != std::string::npos && nCall < kWrongPolls) {
            return ScriptedRunner::Answer{GetParam().listing};
        }
        return std::nullopt;
    };
    StartAndRun();
    const auto commands = Commands();
    // More than five commands means at least six, which the range in the next check needs.
    ASSERT_GT(commands.size(), std::size_t{kWrongPolls});
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + kWrongPolls + 1),
              std::vector<std::string>(kWrongPolls + 1, "fastboot\\fastboot devices "));
    // The wrong polls come on top of a healthy run: 14 + 5 = 19. Nothing else is repeated or left
    // out.
    EXPECT_EQ(commands.size(), kAllCommands.size() + kWrongPolls);
    EXPECT_EQ(window->Text(), CompletedLog());
}

// Near misses, each wrong in one way: letter case, a longer serial, another serial, or the right
// line twice. The last shows that a single board is required, not just a matching line.
INSTANTIATE_TEST_SUITE_P(
    Listings, DeviceWaitTest,
    ::testing::Values(WaitCase{"nothing", ""}, WaitCase{"lower_case", "smdkexynos-\tfastboot\n"},
                      WaitCase{"longer_serial", "SMDKEXYNOS-2\tfastboot\n"},
                      WaitCase{"two_devices", "SMDKEXYNOS-\tfastboot\nSMDKEXYNOS-\tfastboot\n"},
                      WaitCase{"other_serial", "R58QN0001\tfastboot\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// What fastboot lists for a device this user may not open, in the place of its serial.
const std::string kNoPermissionsNew =
    "no permissions (user in plugdev group; are your udev rules wrong?); see "
    "[http://developer.android.com/tools/device.html]\tfastboot\n";
// The shorter form has neither a reason nor a link; what it shares with the newer one is the
// beginning and the tab before "fastboot".
const std::string kNoPermissionsOld = "no permissions\tfastboot\n";

struct PermissionCase {
    const char* name;
    // Given for calls 0 to 2; the fourth poll finds the board.
    std::string listing;  // the first three listings, before the board can be opened
    bool hinted;
};

class NoPermissionWaitTest : public RecoveryRunTest,
                             public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(NoPermissionWaitTest, SaysOnceUnderThePromptHowToGetAccessAndWaitsOn) {
    device = [&](const std::string& line, int nCall) -> std::optional<ScriptedRunner::Answer> {
        if (line.find(" devices") != std::string::npos && nCall < 3) {
            return ScriptedRunner::Answer{GetParam().listing};
        }
        return std::nullopt;
    };
    StartAndRun();

    const std::string prompt = "Please connect a Tavik QM in fastboot mode.";
    // The hint is added below the prompt, which stays, rather than replacing it.
    const std::string hinted = prompt + "\r\n" + LoadText(IDS_NO_PERMISSION).str();
    const auto texts = events->With("text:");
    // Covers the index used for "Connected" below, which is 2 with a hint and 1 without.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], prompt);
    if (GetParam().hinted) {
        EXPECT_EQ(texts[1], hinted);
        EXPECT_TRUE(Before(events->Events(), "run:fastboot\\fastboot devices ", "text:" + hinted))
            << "the hint follows a listing";
    }
    // Three listings ask for the hint, but it may be written only once; repeating it would redraw
    // the same text at each poll.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), hinted), GetParam().hinted ? 1 : 0);
    EXPECT_EQ(texts[GetParam().hinted ? 2 : 1], "Connected") << "nothing else before it";
    EXPECT_EQ(Commands().size(), kAllCommands.size() + 3) << "the wait went on";
    EXPECT_EQ(window->Text(), CompletedLog());

    // What the hint names can be pressed while it shows, and no longer once the device is found.
    const std::vector<std::string> all = events->Events();
    const auto connected = IndexOf(all, "text:Connected");
    ASSERT_GE(connected, 0);
    std::vector<std::string> driver;
    // Without a hint IndexOf gives -1 and the scan starts at 0, so it meets the lock from the
    // start of the run. With one it starts at the hint, after that lock, and must find the button
    // released and then locked again.
    for (auto i = std::max<std::ptrdiff_t>(IndexOf(all, "text:" + hinted), 0); i < connected; ++i) {
        if (all[i].starts_with("enable:Driver")) driver.push_back(all[i]);
    }
    const std::vector<std::string> expected =
        GetParam().hinted ? std::vector<std::string>{"enable:Driver=1", "enable:Driver=0"}
                          : std::vector<std::string>{"enable:Driver=0"};
    EXPECT_EQ(driver, expected) << "Install Driver between the "
                                << (GetParam().hinted ? "hint" : "start") << " and Connected";
}

// The hint depends on one line of the listing being such an entry, so another device listed first
// does not suppress it; another serial alone brings none.
INSTANTIATE_TEST_SUITE_P(
    Listings, NoPermissionWaitTest,
    ::testing::Values(PermissionCase{"new_client", kNoPermissionsNew, true},
                      PermissionCase{"old_client", kNoPermissionsOld, true},
                      PermissionCase{"beside_another_device",
                                     "R58QN0001\tfastboot\n" + kNoPermissionsOld, true},
                      PermissionCase{"nothing", "", false},
                      PermissionCase{"other_serial", "R58QN0001\tfastboot\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A machine without any fastboot: said once under the prompt, then the wait goes on at a calm
// pace, and the run starts by itself once fastboot is installed (here after 30 s).
TEST_F(RecoveryRunTest, NoFastbootIsSaidOnceAndTheWaitGoesOnWithoutSpinning) {
    // Asked with the program's path alone, without arguments. It turns true at the same instant,
    // 30000 ms, from which the device function gives its healthy answers, so the two never
    // disagree.
    fastbootThere = [&](const std::string& command) {
        EXPECT_EQ(command, "fastboot\\fastboot");
        return clock.Now() >= 30000;
    };
    device = [&](const std::string&, int) -> std::optional<ScriptedRunner::Answer> {
        // A program that cannot be started gives an empty text.
        if (clock.Now() < 30000) return ScriptedRunner::Answer{""};
        return std::nullopt;
    };
    StartAndRun();

    const std::string prompt = "Please connect a Tavik QM in fastboot mode.";
    const std::string hinted = prompt + "\r\n" + LoadText(IDS_NO_FASTBOOT).str();
    const auto texts = events->With("text:");
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], prompt);
    EXPECT_EQ(texts[1], hinted);
    EXPECT_EQ(texts[2], "Connected");
    const auto commands = Commands();
    // The first write ends the stretch to be counted, which keeps the poll after the later reboot
    // out of it.
    const auto firstWrite = std::find(commands.begin(), commands.end(), kAllCommands[1]);
    // One poll a second from 0 to 30 s makes 31, so 32 leaves room for one more. A loop without a
    // pause would go far beyond it, as a program that cannot start answers at once.
    EXPECT_LE(std::count(commands.begin(), firstWrite, kAllCommands[0]), 32)
        << "polls in 30 s without fastboot";
    EXPECT_EQ(window->Text(), CompletedLog());
}

TEST_F(RecoveryRunTest, NoHintWhileTheRebootedDeviceIsNotYetOpen) {
    device = [&](const std::string& line, int nCall) -> std::optional<ScriptedRunner::Answer> {
        // Calls are counted over all commands from 0: devices, flash and reboot are 0 to 2, so 3
        // to 5 are the first polls after the reboot.
        if (line.find(" devices") != std::string::npos && nCall >= 3 && nCall <= 5) {
            return ScriptedRunner::Answer{kNoPermissionsNew};
        }
        return std::nullopt;
    };
    StartAndRun();
    // Searches inside each text, since the hint would be only a part of what is shown.
    for (const std::string& text : events->With("text:")) {
        EXPECT_EQ(text.find(LoadText(IDS_NO_PERMISSION).str()), std::string::npos) << text;
    }
    EXPECT_EQ(Commands().size(), kAllCommands.size() + 3);
    EXPECT_EQ(window->Text(), CompletedLog());
}

TEST_F(RecoveryRunTest, SecondWaitFollowsTheRebootWithoutWaitingForTheDeviceToLeave) {
    // The device is gone for three polls after the reboot of step 1.
    device = [&](const std::string& line, int nCall) -> std::optional<ScriptedRunner::Answer> {
        if (line.find(" devices") != std::string::npos && nCall >= 3 && nCall <= 5) {
            return ScriptedRunner::Answer{""};
        }
        return std::nullopt;
    };
    StartAndRun();
    const auto commands = Commands();
    ASSERT_GE(commands.size(), 8u);
    // Of the first eight commands, one is the first poll, two are the write and the reboot, four
    // are the second wait (three empty, one with the board) and the last is the fwbl1 write: 1 + 4
    // = 5 polls. An extra wait for the device to leave would change the count.
    EXPECT_EQ(std::count(commands.begin(), commands.begin() + 8, "fastboot\\fastboot devices "), 5);
    EXPECT_EQ(window->Text(), CompletedLog());
}

TEST_F(RecoveryRunTest, FirstWaitLeavesExitUsableAndStartsNoWatchdog) {
    device = [&](const std::string& line, int) -> std::optional<ScriptedRunner::Answer> {
        // Each poll takes 1000 ms of simulated time and lists nothing, so the wait never ends by
        // itself.
        if (line.find(" devices") != std::string::npos) return ScriptedRunner::Answer{"", 1000};
        return std::nullopt;
    };
    // Stops after ten simulated minutes; without a limit this run would not come to an end.
    StartAndRun(600000);
    EXPECT_EQ(window->Text(), "Please connect a Tavik QM in fastboot mode.");
    EXPECT_TRUE(window->Enabled(ui::Button::Exit));
    EXPECT_FALSE(window->Enabled(ui::Button::Start));
    EXPECT_FALSE(window->Enabled(ui::Button::Driver));
    // 0, not -1: the run has begun, but ten minutes of waiting have added nothing, so the time a
    // user takes to connect the board cannot be reported as a stall.
    EXPECT_EQ(state->m_nIdleSeconds.load(), 0) << "nothing counts before the device is found";
    EXPECT_TRUE(Cues().empty());
}

TEST_F(RecoveryRunTest, StalledStepIsReportedButTheRunCarriesOn) {
    // The kernel write takes 300 s: Exit is released at 60 s, failure reported at 240 s.
    device = [&](const std::string& line, int) -> std::optional<ScriptedRunner::Answer> {
        if (line.find("r58-kernel") != std::string::npos) {
            return ScriptedRunner::Answer{Fixture("new-flash-ok.txt"), 300000};
        }
        return std::nullopt;
    };
    StartAndRun();
    const std::string stalledAt = "[6 of 10] Flashing kernel.";
    // The error goes in right behind the step that stalled and stays there; the step's own ending
    // and the later steps follow it, as the write did succeed in the end.
    const std::string expected =
        CompletedLog().substr(0, CompletedLog().find(stalledAt) + stalledAt.size()) +
        "Error : Flashing failed." +
        CompletedLog().substr(CompletedLog().find(stalledAt) + stalledAt.size());
    EXPECT_EQ(window->Text(), expected);
    // Exit is released again when the run ends, but only the first release is compared, so it must
    // be the one made during the stall.
    EXPECT_TRUE(Before(events->Events(), "enable:Exit=1", "play:.\\sounds\\fail.wav"))
        << "Exit is released first";
    EXPECT_EQ(Cues().back(), ".\\sounds\\fin.wav") << "the run still completes";
    ExpectIdleAfterTheRun(*state, *window);
}

TEST_F(RecoveryRunTest, SecondRunShowsNothingOfTheFirst) {
    StartAndRun();
    // A marker in the shared event list, which still holds the first run; what comes after it
    // belongs to the second.
    events->Add("second-start");
    StartAndRun();
    const auto all = events->Events();
    const auto second = IndexOf(all, "second-start");
    ASSERT_GE(second, 0);
    ASSERT_LT(second + 4, std::ssize(all));
    // The two button locks and the focus event take places 1 to 3 after the marker, so the prompt
    // is due at 4.
    EXPECT_EQ(all[second + 4], "text:Please connect a Tavik QM in fastboot mode.")
        << "the prompt replaces the last log at once";
    EXPECT_EQ(window->Text(), CompletedLog());
    // Twice the very same text: anything left over from the first run would make the second log
    // longer and the count 1.
    EXPECT_EQ(std::count(all.begin(), all.end(), "text:" + CompletedLog()), 2);
    EXPECT_EQ(clock.LiveThreads(), 0);
}

TEST_F(RecoveryRunTest, ThreadsOutliveAClosedWindowWithoutTouchingIt) {
    device = [&](const std::string& line, int) -> std::optional<ScriptedRunner::Answer> {
        if (line.find("r58-kernel") != std::string::npos) {
            return ScriptedRunner::Answer{Fixture("new-flash-ok.txt"), 300000};
        }
        return std::nullopt;
    };
    // Stops 100 s in, during the kernel write of 300 s: Exit has been released at 60 s, but the
    // failure due at 240 s has not been reported yet.
    StartAndRun(100000);
    const std::string shownAtClose = window->Text();
    const auto eventsAtClose = events->With("text:").size();
    // Must come before the reset, which gives up the test's only way to reach the state.
    state->DetachWindow();
    state.reset();  // the dialog is gone; the run's threads still hold the state
    // Lets the write end and the stall limit pass with the window detached, so the later steps and
    // the failure report both try to show something.
    clock.RunUntilIdle();
    EXPECT_EQ(window->Text(), shownAtClose);
    // The count is needed too: writing the same text again would not show in the comparison above.
    EXPECT_EQ(events->With("text:").size(), eventsAtClose);
    EXPECT_EQ(clock.LiveThreads(), 0);
}

// What the worker is expected to do, one event at a time, in the form the fakes record it.
class Timeline {
  public:
    Timeline& Then(std::string event) {
        events.push_back(std::move(event));
        return *this;
    }
    // A text event carries the whole log so far, so the log is kept in m_log and grows with each
    // call. The marker goes into the event but not into m_log; otherwise it would turn up in the
    // middle of the next text.
    Timeline& Append(const std::string& text, bool suffix = true) {
        m_log += text;
        return Then("focus").Then("text:" + m_log + (suffix ? ".. Setup." : "")).Then("scroll");
    }
    // The blank at the end is part of the command line as the runner records it.
    Timeline& Run(const std::string& arguments) {
        return Then("run:fastboot\\fastboot " + arguments + " ");
    }
    Timeline& Cue(const std::string& file) { return Then("play:.\\sounds\\" + file); }
    // The name must be the one that the trace gives the recovery thread, or no pause would match.
    Timeline& Sleep(std::uint32_t nMilliseconds) {
        return Then("sleep:worker:" + std::to_string(nMilliseconds));
    }
    // A step of the table; a step whose command is skipped passes an empty command.
    Timeline& Step(const std::string& text, const std::string& command) {
        Append(text);
        // Leaves out the command only; the step's texts and its cue stay, which is how a run goes
        // on after a failure.
        if (!command.empty()) Run(command);
        return Cue("lvfin.wav").Append(".. Finished.\r\n");
    }

    // Public so that a chain of calls can end by taking the list.
    std::vector<std::string> events;

  private:
    std::string m_log;
};

Timeline UpToStep4() {
    Timeline t;
    // The prompt and "Connected" go in through Then, not Append, because they are not part of the
    // log: it begins with step 1. Exit is locked only after the watchdog has begun, and the busy
    // loop begins after the pause of 2000 ms, just before the first write.
    t.Then("enable:Start=0")
        .Then("enable:Driver=0")
        .Then("begin:worker")
        .Then("focus")
        .Then("text:Please connect a Tavik QM in fastboot mode.")
        .Run("devices")
        .Then("focus")
        .Cue("start.wav")
        .Then("text:Connected")
        .Then("begin:watchdog")
        .Then("enable:Exit=0")
        .Sleep(2000)
        .Then("begin:busy")
        .Step("[1 of 10] Resizing partition.",
              "flash bootloader .\\fastboot_images\\u-boot_recover_partition_ver.bin")
        .Append("Reboot device.\r\n")
        .Run("reboot")
        .Sleep(2000)
        .Run("devices")
        .Sleep(1000)
        .Step("[2 of 10] Flashing fwbl1.", "flash fwbl1 .\\fastboot_images\\bl\\bl1.bin")
        .Step("[3 of 10] Flashing bl2.", "flash bl2 .\\fastboot_images\\bl\\bl2.bin")
        .Step("[4 of 10] Flashing tzsw.", "flash tzsw .\\fastboot_images\\bl\\tzsw.bin");
    // Returned by value, so each of the two timelines extends a copy of its own.
    return t;
}

std::vector<std::string> CompletedTimeline() {
    // The chain ends in a member of a temporary, which is copied into the result before the
    // temporary is gone.
    return UpToStep4()
        .Step("[5 of 10] Flashing bootloader.", "flash bootloader .\\fastboot_images\\u-boot.bin")
        .Step("[6 of 10] Flashing kernel.", "flash kernel .\\fastboot_images\\r58-kernel")
        .Step("[7 of 10] Flashing ramdisk.", "flash ramdisk .\\fastboot_images\\r58-ramdisk.img")
        .Step("[8 of 10] Flashing system.", "flash system .\\fastboot_images\\r58-system.img")
        .Step("[9 of 10] Flashing userdata.", "flash userdata .\\fastboot_images\\r58-userdata.img")
        .Step("[10 of 10] Erasing FAT.", "erase fat")
        .Append("Reboot device.\r\n")
        .Run("reboot")
        .Append("Completed.", false)
        .Cue("fin.wav")
        .Then("enable:Start=1")
        .Then("enable:Exit=1")
        .Then("enable:Driver=1")
        .events;
}

// Step 4 is refused: no command for the later steps, no reboot, the failure cue first.
std::vector<std::string> FailedAtStep4Timeline() {
    // Seven commands have run by now, and with empty ones for steps 5 to 10 no other follows.
    return UpToStep4()
        .Step("[5 of 10] Flashing bootloader.", "")
        .Step("[6 of 10] Flashing kernel.", "")
        .Step("[7 of 10] Flashing ramdisk.", "")
        .Step("[8 of 10] Flashing system.", "")
        .Step("[9 of 10] Flashing userdata.", "")
        .Step("[10 of 10] Erasing FAT.", "")
        .Cue("fail.wav")
        .Append("Error : Flashing failed.", false)
        .Then("enable:Start=1")
        .Then("enable:Exit=1")
        .Then("enable:Driver=1")
        .events;
}

struct TimelineCase {
    const char* name;
    const char* refusedLine;  // nullptr: a healthy device
    std::vector<std::string> expected;
};

class TimelineTest : public RecoveryRunTest, public ::testing::WithParamInterface<TimelineCase> {};

TEST_P(TimelineTest, EveryCommandCueTextButtonAndPauseComesInItsPlace) {
    if (const char* refused = GetParam().refusedLine) {
        // Captures the pointer by value, since the variable ends with the if block, before the run
        // calls the function.
        device = [refused](const std::string& line, int) -> std::optional<ScriptedRunner::Answer> {
            if (line.find(refused) != std::string::npos)
                return ScriptedRunner::Answer{Fixture("new-flash-fail.txt")};
            return std::nullopt;
        };
    }
    // Has to come before the start: it names the threads and adds their begin and sleep events to
    // the list, which the other tests do not see.
    clock.Trace(events, {{recovery::RecoveryThreadProc, "worker"},
                         {recovery::WatchdogThreadProc, "watchdog"},
                         {recovery::BusySoundThreadProc, "busy"}});
    StartAndRun();

    // The watchdog's and the busy loop's own rhythm is theirs to test.
    std::vector<std::string> worker;
    for (const std::string& event : events->Events()) {
        // Drops the pauses of the two side threads and the busy loop's sounds, which would fall
        // between the worker's events. Their begin events stay, as their place in the sequence is
        // part of the check.
        if (event.rfind("sleep:watchdog:", 0) == 0 || event.rfind("sleep:busy:", 0) == 0 ||
            event == "play:.\\sounds\\ing.wav" || event == "stop") {
            continue;
        }
        worker.push_back(event);
    }
    EXPECT_EQ(worker, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Runs, TimelineTest,
                         ::testing::Values(TimelineCase{"completed", nullptr, CompletedTimeline()},
                                           TimelineCase{"step4_refused", "tzsw",
                                                        FailedAtStep4Timeline()}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StartFailureCase {
    const char* name;
    // Also tells the test which outcome to expect: without the worker there is no run, without one
    // of the other two there is a complete one.
    platform::ThreadProc refused;  // the thread that the system cannot start
};

class ThreadStartFailureTest : public RecoveryRunTest,
                               public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(ThreadStartFailureTest, FreesTheBlockAndLeavesTheRestAsItWould) {
    clock.FailThreadStarts(GetParam().refused);
    // Called directly, not through the fixture's helper, because its result is part of the check.
    const bool workerStarted = recovery::StartRun(state);
    clock.RunUntilIdle();

    EXPECT_TRUE(clock.SleepsOf(GetParam().refused).empty()) << "it never ran";
    // Only the fixture's own pointer may be left. A parameter block that was not freed after a
    // refused start would still hold the state and make this 2.
    EXPECT_EQ(state.use_count(), 1) << "no thread and no parameter block holds the state";
    if (GetParam().refused == recovery::RecoveryThreadProc) {
        EXPECT_FALSE(workerStarted);
        EXPECT_EQ(events->Events(),
                  (std::vector<std::string>{"enable:Start=0", "enable:Driver=0"}));
        // The start locks both buttons before it asks for the thread, and the worker that would
        // release them at the end of a run does not exist.
        EXPECT_FALSE(window->Enabled(ui::Button::Start));
        EXPECT_FALSE(window->Enabled(ui::Button::Driver));
        EXPECT_TRUE(window->Enabled(ui::Button::Exit)) << "the only way left is out";
    } else {
        EXPECT_TRUE(workerStarted);
        EXPECT_EQ(window->Text(), CompletedLog());
        // The watchdog and the busy loop only accompany a run, so the commands and the final text
        // are the same without either of them.
        EXPECT_EQ(Commands(), kAllCommands);
        ExpectIdleAfterTheRun(*state, *window);
    }
}

// Refuses one thread at a time, so each of the three starts is seen to fail while the other two
// are left alone.
INSTANTIATE_TEST_SUITE_P(
    Threads, ThreadStartFailureTest,
    ::testing::Values(StartFailureCase{"worker", recovery::RecoveryThreadProc},
                      StartFailureCase{"watchdog", recovery::WatchdogThreadProc},
                      StartFailureCase{"busy_loop", recovery::BusySoundThreadProc}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
