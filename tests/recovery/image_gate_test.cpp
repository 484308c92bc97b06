// Whole runs on fakes with the image seam: images that pass leave the run as it always was,
// images that fail end the run before anything reaches the device, and a folder without a
// manifest runs exactly as before.
#include "recovery/image_gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recovery/recovery_sequence.h"
#include "recovery/sound_cues.h"
#include "recovery/watchdog.h"
#include "tests/support/run_fixture.h"

namespace {

using testing_support::CompletedLog;
using testing_support::RunFixture;

// Answers from a script and counts what the run asked.
class ScriptedImageCheck final : public ui::ImageCheck {
  public:
    ScriptedImageCheck(bool bManifest, std::vector<std::string> problems)
        : m_bManifest(bManifest), m_problems(std::move(problems)) {}
    bool HasManifest() override {
        ++nManifestLooks;
        return m_bManifest;
    }
    std::vector<std::string> Problems() override {
        ++nChecks;
        if (during) during();
        return m_problems;
    }
    int nManifestLooks = 0;
    int nChecks = 0;
    std::function<void()> during;  // runs while the images are being checked

  private:
    const bool m_bManifest;
    const std::vector<std::string> m_problems;
};

class ImageGateRunTest : public RunFixture {
  protected:
    // The run's events with this check, on a fresh state of the same fixture.
    std::vector<std::string> RunWith(std::shared_ptr<ScriptedImageCheck> check) {
        const std::size_t nBefore = events->Events().size();
        services.images = std::move(check);
        state = std::make_shared<ui::RunState>(window, services);
        StartAndRun();
        const std::vector<std::string> all = events->Events();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(nBefore),
                                        all.end());
    }
    // A whole run as it was before images were checked: no image seam at all.
    std::vector<std::string> TodaysRun() {
        clock.Trace(events, {{recovery::RecoveryThreadProc, "worker"},
                             {recovery::WatchdogThreadProc, "watchdog"},
                             {recovery::BusySoundThreadProc, "busy"}});
        StartAndRun();
        return events->Events();
    }
};

TEST_F(ImageGateRunTest, WithoutAManifestTheRunIsEventForEventTheOldOne) {
    const std::vector<std::string> today = TodaysRun();
    ASSERT_EQ(window->Text(), CompletedLog());
    auto check = std::make_shared<ScriptedImageCheck>(false, std::vector<std::string>{"unused"});
    EXPECT_EQ(RunWith(check), today);
    EXPECT_EQ(check->nManifestLooks, 1);
    EXPECT_EQ(check->nChecks, 0) << "nothing says what the images must be";
}

TEST_F(ImageGateRunTest, ImagesThatPassLeaveTheRunAsItWasAfterTheirNotice) {
    std::vector<std::string> expected = TodaysRun();
    // Focus and prompt come first; the notice stands between them.
    const auto prompt = std::find(expected.begin(), expected.end(),
                                  "text:Please connect a Tavik QM in fastboot mode.");
    ASSERT_NE(prompt, expected.end());
    expected.insert(prompt, "text:Checking the images...");

    auto check = std::make_shared<ScriptedImageCheck>(true, std::vector<std::string>{});
    std::string shownWhileChecking;
    check->during = [&] { shownWhileChecking = window->Text(); };
    EXPECT_EQ(RunWith(check), expected);
    EXPECT_EQ(check->nChecks, 1);
    EXPECT_EQ(shownWhileChecking, "Checking the images...");
    EXPECT_EQ(window->Text(), CompletedLog()) << "the notice never enters the log";
}

TEST_F(ImageGateRunTest, ImagesThatFailEndTheRunBeforeAnythingIsSent) {
    auto check = std::make_shared<ScriptedImageCheck>(
        true, std::vector<std::string>{"fastboot_images/bl/bl1.bin does not match",
                                       "fastboot_images/r58-kernel is missing"});
    services.images = check;
    state = std::make_shared<ui::RunState>(window, services);
    clock.Trace(events, {{recovery::RecoveryThreadProc, "worker"},
                         {recovery::WatchdogThreadProc, "watchdog"},
                         {recovery::BusySoundThreadProc, "busy"}});
    StartAndRun();

    const std::string report =
        "fastboot_images/bl/bl1.bin does not match\r\n"
        "fastboot_images/r58-kernel is missing\r\n"
        "Error : Images not verified. Nothing was sent to the device.";
    // No command, no watchdog, no busy loop, no pause: the fail cue, the report, the buttons.
    EXPECT_EQ(events->Events(), (std::vector<std::string>{
                                    "enable:Start=0", "enable:Driver=0", "begin:worker", "focus",
                                    "text:Checking the images...", "play:.\\sounds\\fail.wav",
                                    "focus", "text:" + report, "scroll", "enable:Start=1",
                                    "enable:Exit=1", "enable:Driver=1"}));
    EXPECT_EQ(window->Text(), report);
    EXPECT_TRUE(state->GetLog().IsEmpty());
    EXPECT_EQ(state->m_nIdleSeconds.load(), -1);
    EXPECT_EQ(clock.LiveThreads(), 0);

    // The next Start checks again and, with the folder mended, runs the whole recovery.
    auto mended = std::make_shared<ScriptedImageCheck>(true, std::vector<std::string>{});
    RunWith(mended);
    EXPECT_EQ(window->Text(), CompletedLog());
}

}  // namespace
