// Whole recovery runs on fakes: texts, cues, commands, pauses and buttons in their order.
#include "recovery/recovery_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/run_fixture.h"
#include "ui/string_table.h"

namespace {

using testing_support::CompletedLog;
using testing_support::Fixture;
using testing_support::RunFixture;
using testing_support::ScriptedRunner;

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

std::vector<std::string> Expect(std::size_t nFirst, bool withFinalReboot) {
    std::vector<std::string> lines(kAllCommands.begin(), kAllCommands.begin() + nFirst);
    if (withFinalReboot) lines.push_back(kAllCommands.back());
    return lines;
}

std::ptrdiff_t IndexOf(const std::vector<std::string>& events, const std::string& event) {
    auto it = std::find(events.begin(), events.end(), event);
    return it == events.end() ? -1 : it - events.begin();
}

const std::string kFailedLog =
    CompletedLog().substr(0, CompletedLog().find("Reboot device.\r\nCompleted.")) +
    "Error : Flashing failed.";

void ExpectIdleAfterTheRun(const ui::RunState& state,
                           const testing_support::RecordingWindow& window) {
    EXPECT_TRUE(window.Enabled(ui::Button::Start));
    EXPECT_TRUE(window.Enabled(ui::Button::Exit));
    EXPECT_TRUE(window.Enabled(ui::Button::Driver));
    EXPECT_TRUE(state.GetLog().IsEmpty());
    EXPECT_EQ(state.m_nIdleSeconds.load(), -1);
    EXPECT_FALSE(state.m_bBusySound.load());
}

class RecoveryRunTest : public RunFixture {};

TEST_F(RecoveryRunTest, SuccessShowsTheThirteenLinesAndRebootsTwice) {
    StartAndRun();

    EXPECT_EQ(window->Text(), CompletedLog());
    EXPECT_EQ(Commands(), kAllCommands);
    std::vector<std::string> cues = {".\\sounds\\start.wav"};
    cues.insert(cues.end(), 10, ".\\sounds\\lvfin.wav");
    cues.push_back(".\\sounds\\fin.wav");
    EXPECT_EQ(Cues(), cues);
    EXPECT_EQ(clock.SleepsOf(recovery::RecoveryThreadProc),
              (std::vector<std::uint32_t>{2000, 2000, 1000}));
    ExpectIdleAfterTheRun(*state, *window);
    EXPECT_EQ(clock.LiveThreads(), 0) << "watchdog and busy loop end on their own";

    const auto all = events->Events();
    EXPECT_LT(IndexOf(all, "text:" + CompletedLog()), IndexOf(all, "play:.\\sounds\\fin.wav"))
        << "the finish cue follows the final text";
}

TEST_F(RecoveryRunTest, StartThenPromptThenConnectedThenExitLocked) {
    StartAndRun();
    const auto all = events->Events();
    ASSERT_GE(all.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 5),
              (std::vector<std::string>{"enable:Start=0", "enable:Driver=0", "focus",
                                        "text:Please connect a Tavik QM in fastboot mode.",
                                        "run:fastboot\\fastboot devices "}));
    const auto connected = IndexOf(all, "text:Connected");
    EXPECT_EQ(all[connected - 1], "play:.\\sounds\\start.wav");
    EXPECT_EQ(all[connected + 1], "enable:Exit=0");
    const auto enables = events->With("enable:");
    EXPECT_EQ(std::vector<std::string>(enables.end() - 3, enables.end()),
              (std::vector<std::string>{"Start=1", "Exit=1", "Driver=1"}));
}

TEST_F(RecoveryRunTest, EveryStepRunsWithTheSetupMarkerShowing) {
    std::vector<std::string> shownDuringCommands;
    device = [&](const std::string& line, int) -> std::optional<ScriptedRunner::Answer> {
        if (line.find(" devices") == std::string::npos)
            shownDuringCommands.push_back(window->Text());
        return std::nullopt;
    };
    StartAndRun();
    ASSERT_EQ(shownDuringCommands.size(), 12u);
    for (const std::string& shown : shownDuringCommands) {
        EXPECT_EQ(shown.substr(shown.size() - 9), ".. Setup.") << shown;
    }
    EXPECT_EQ(window->Text().find(".. Setup."), std::string::npos);
}

struct FailureCase {
    const char* name;
    const char* failingLine;   // the command whose device refuses it
    std::string transcript;    // what fastboot printed for the refusal
    std::size_t nCommandsRun;  // of kAllCommands, before any final reboot
    bool completes;
};

class StepFailureTest : public RecoveryRunTest,
                        public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StepFailureTest, SkipsLaterCommandsButLogsAndCuesEveryStep) {
    const FailureCase& failure = GetParam();
    device = [&](const std::string& line, int) -> std::optional<ScriptedRunner::Answer> {
        if (line.find(failure.failingLine) != std::string::npos)
            return ScriptedRunner::Answer{failure.transcript};
        return std::nullopt;
    };
    StartAndRun();

    EXPECT_EQ(Commands(), Expect(failure.nCommandsRun, failure.completes));
    EXPECT_EQ(window->Text(), failure.completes ? CompletedLog() : kFailedLog);
    const auto cues = Cues();
    EXPECT_EQ(std::count(cues.begin(), cues.end(), ".\\sounds\\lvfin.wav"), 10);
    EXPECT_EQ(cues.back(), failure.completes ? ".\\sounds\\fin.wav" : ".\\sounds\\fail.wav");
    if (!failure.completes) {
        const auto all = events->Events();
        EXPECT_LT(IndexOf(all, "play:.\\sounds\\fail.wav"), IndexOf(all, "text:" + kFailedLog))
            << "the failure cue comes before its text";
    }
    ExpectIdleAfterTheRun(*state, *window);
}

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
    constexpr int kWrongPolls = 5;
    device = [&](const std::string& line, int nCall) -> std::optional<ScriptedRunner::Answer> {
        if (line.find(" devices") != std::string::npos && nCall < kWrongPolls) {
            return ScriptedRunner::Answer{GetParam().listing};
        }
        return std::nullopt;
    };
    StartAndRun();
    const auto commands = Commands();
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + kWrongPolls + 1),
              std::vector<std::string>(kWrongPolls + 1, "fastboot\\fastboot devices "));
    EXPECT_EQ(commands.size(), kAllCommands.size() + kWrongPolls);
    EXPECT_EQ(window->Text(), CompletedLog());
}

INSTANTIATE_TEST_SUITE_P(
    Listings, DeviceWaitTest,
    ::testing::Values(WaitCase{"nothing", ""}, WaitCase{"lower_case", "smdkexynos-\tfastboot\n"},
                      WaitCase{"longer_serial", "SMDKEXYNOS-2\tfastboot\n"},
                      WaitCase{"two_devices", "SMDKEXYNOS-\tfastboot\nSMDKEXYNOS-\tfastboot\n"},
                      WaitCase{"other_serial", "R58QN0001\tfastboot\n"}),
    [](const auto& info) { return std::string(info.param.name); });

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
    EXPECT_EQ(std::count(commands.begin(), commands.begin() + 8, "fastboot\\fastboot devices "), 5);
    EXPECT_EQ(window->Text(), CompletedLog());
}

TEST_F(RecoveryRunTest, FirstWaitLeavesExitUsableAndStartsNoWatchdog) {
    device = [&](const std::string& line, int) -> std::optional<ScriptedRunner::Answer> {
        if (line.find(" devices") != std::string::npos) return ScriptedRunner::Answer{"", 1000};
        return std::nullopt;
    };
    StartAndRun(600000);
    EXPECT_EQ(window->Text(), "Please connect a Tavik QM in fastboot mode.");
    EXPECT_TRUE(window->Enabled(ui::Button::Exit));
    EXPECT_FALSE(window->Enabled(ui::Button::Start));
    EXPECT_FALSE(window->Enabled(ui::Button::Driver));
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
    const std::string expected =
        CompletedLog().substr(0, CompletedLog().find(stalledAt) + stalledAt.size()) +
        "Error : Flashing failed." +
        CompletedLog().substr(CompletedLog().find(stalledAt) + stalledAt.size());
    EXPECT_EQ(window->Text(), expected);
    const auto all = events->Events();
    const auto released = IndexOf(all, "enable:Exit=1");
    EXPECT_LT(released, IndexOf(all, "play:.\\sounds\\fail.wav")) << "Exit is released first";
    EXPECT_EQ(Cues().back(), ".\\sounds\\fin.wav") << "the run still completes";
    ExpectIdleAfterTheRun(*state, *window);
}

TEST_F(RecoveryRunTest, SecondRunShowsNothingOfTheFirst) {
    StartAndRun();
    events->Add("second-start");
    StartAndRun();
    const auto all = events->Events();
    const auto second = IndexOf(all, "second-start");
    EXPECT_EQ(all[second + 4], "text:Please connect a Tavik QM in fastboot mode.")
        << "the prompt replaces the last log at once";
    EXPECT_EQ(window->Text(), CompletedLog());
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
    StartAndRun(100000);
    const std::string shownAtClose = window->Text();
    const auto eventsAtClose = events->With("text:").size();
    state->DetachWindow();
    state.reset();  // the dialog is gone; the run's threads still hold the state
    clock.RunUntilIdle();
    EXPECT_EQ(window->Text(), shownAtClose);
    EXPECT_EQ(events->With("text:").size(), eventsAtClose);
    EXPECT_EQ(clock.LiveThreads(), 0);
}

}  // namespace
