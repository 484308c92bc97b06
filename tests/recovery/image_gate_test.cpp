// Whole runs on fakes with the image seam: images that pass leave the run as it always was,
// images that fail end the run before anything reaches the device, a folder without a manifest
// runs as before once its images are there and says they are not verified, and an image that
// changed since the check never reaches the device.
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
    bool StillVerified(const char* pszImage) override {
        asked.push_back(std::string("before ") + pszImage);
        return changedBefore != pszImage;
    }
    bool UnchangedByItsStep(const char* pszImage) override {
        asked.push_back(std::string("after ") + pszImage);
        return changedDuring != pszImage;
    }
    std::string Underway() override { return underway; }
    std::string Passed() override { return passed; }
    void RunEnded() override { ++nRunEnds; }
    std::string underway = recovery::kCheckingImages;
    std::string passed;
    std::vector<std::string> asked;
    std::string changedBefore;  // the image that changed before its step
    std::string changedDuring;  // the image that changed during its step
    int nRunEnds = 0;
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

// Without a manifest the images are still checked to be there, and the log says once that
// nothing verified them; the run is otherwise the one it always was.
TEST_F(ImageGateRunTest, WithoutAManifestTheLogSaysTheImagesAreNotVerified) {
    TodaysRun();
    ASSERT_EQ(window->Text(), CompletedLog());
    auto check = std::make_shared<ScriptedImageCheck>(false, std::vector<std::string>{});
    const std::vector<std::string> events = RunWith(check);
    EXPECT_EQ(check->nChecks, 1);
    const auto prompt = std::find(events.begin(), events.end(),
                                  "text:Please connect a Tavik QM in fastboot mode.");
    ASSERT_NE(prompt, events.begin());
    EXPECT_EQ(*(prompt - 1),
              "text:" + std::string(recovery::kNoManifest));
    EXPECT_EQ(window->Text(), CompletedLog()) << "the note never enters the log";

    // A missing image ends the run as a failed check does, with nothing sent.
    const std::size_t nCalls = Commands().size();
    RunWith(std::make_shared<ScriptedImageCheck>(
        false, std::vector<std::string>{"fastboot_images/r58-kernel is missing"}));
    EXPECT_EQ(window->Text(),
              "fastboot_images/r58-kernel is missing\r\n"
              "Error : Images not verified. Nothing was sent to the device.");
    EXPECT_EQ(Commands().size(), nCalls);
}

// Every image is asked for just before its step and again after it; the run lets go of them
// at its end.
TEST_F(ImageGateRunTest, EachImageIsAskedForBeforeAndAfterItsStep) {
    auto check = std::make_shared<ScriptedImageCheck>(true, std::vector<std::string>{});
    RunWith(check);
    ASSERT_EQ(window->Text(), CompletedLog());
    std::vector<std::string> expected;
    for (const char* image : {"u-boot_recover_partition_ver.bin", "bl\\bl1.bin", "bl\\bl2.bin",
                              "bl\\tzsw.bin", "u-boot.bin", "r58-kernel", "r58-ramdisk.img",
                              "r58-system.img", "r58-userdata.img"}) {
        expected.push_back(std::string("before ") + image);
        expected.push_back(std::string("after ") + image);
    }
    EXPECT_EQ(check->asked, expected);
    EXPECT_EQ(check->nRunEnds, 1);
}

// An image that changed since the check never reaches the device: the run fails before its
// step, names it, and sends nothing more, the final reboot least of all.
struct ChangeCase {
    const char* name;
    std::string changedBefore;
    std::string changedDuring;
    std::string lastCommand;  // the last command the device got
    std::string log;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class ImageChangeTest : public ImageGateRunTest,
                        public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ImageChangeTest, FailsTheRunAndNamesTheImage) {
    const ChangeCase& c = GetParam();
    auto check = std::make_shared<ScriptedImageCheck>(true, std::vector<std::string>{});
    check->changedBefore = c.changedBefore;
    check->changedDuring = c.changedDuring;
    RunWith(check);
    EXPECT_EQ(window->Text(), c.log);
    ASSERT_FALSE(Commands().empty());
    EXPECT_EQ(Commands().back(), c.lastCommand);
    EXPECT_EQ(check->nRunEnds, 1);
}

std::string StepsThrough(int nLast) {
    const std::string all = CompletedLog();
    std::string lines;
    std::size_t at = 0;
    for (int n = 0; n < nLast + 1; ++n) at = all.find("\r\n", at) + 2;  // step 1 and its reboot
    return all.substr(0, at);
}

INSTANTIATE_TEST_SUITE_P(
    Images, ImageChangeTest,
    ::testing::Values(
        ChangeCase{"fwbl1_replaced_during_the_reboot", "bl\\bl1.bin", "",
                   "fastboot\\fastboot devices ",
                   StepsThrough(10) +
                       "fastboot_images/bl/bl1.bin changed since it was checked\r\n"
                       "Error : Flashing failed."},
        ChangeCase{"system_changed_during_its_write", "", "r58-system.img",
                   "fastboot\\fastboot flash system .\\fastboot_images\\r58-system.img ",
                   StepsThrough(10) +
                       "fastboot_images/r58-system.img changed since it was checked\r\n"
                       "Error : Flashing failed."},
        ChangeCase{"repartitioning_image_replaced_during_the_device_wait",
                   "u-boot_recover_partition_ver.bin", "", "fastboot\\fastboot devices ",
                   "[1 of 10] Resizing partition.\r\n"
                   "fastboot_images/u-boot_recover_partition_ver.bin changed since it was "
                   "checked\r\nError : Flashing failed."},
        ChangeCase{"repartitioning_image_changed_during_its_write", "",
                   "u-boot_recover_partition_ver.bin",
                   "fastboot\\fastboot flash bootloader "
                   ".\\fastboot_images\\u-boot_recover_partition_ver.bin ",
                   "[1 of 10] Resizing partition.\r\n"
                   "fastboot_images/u-boot_recover_partition_ver.bin changed since it was "
                   "checked\r\nError : Flashing failed."}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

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

// A check made before the run (the bench's) shows nothing while it looks over what changed, and
// says once they passed what it has to say; the log is the same as ever.
TEST_F(ImageGateRunTest, ACheckMadeBeforeTheRunShowsItsWordsOnceTheImagesPassed) {
    std::vector<std::string> expected = TodaysRun();
    const auto prompt = std::find(expected.begin(), expected.end(),
                                  "text:Please connect a Tavik QM in fastboot mode.");
    ASSERT_NE(prompt, expected.end());
    const std::string passed = "The images were checked at 2026-12-20 00:49:11.123 UTC.";
    expected.insert(prompt, "text:" + passed);

    auto check = std::make_shared<ScriptedImageCheck>(true, std::vector<std::string>{});
    check->underway.clear();
    check->passed = passed;
    EXPECT_EQ(RunWith(check), expected);
    EXPECT_EQ(check->nChecks, 1);
    EXPECT_EQ(window->Text(), CompletedLog()) << "the words never enter the log";

    // Without a manifest, the note that nothing verified them follows.
    auto unverified = std::make_shared<ScriptedImageCheck>(false, std::vector<std::string>{});
    unverified->underway.clear();
    unverified->passed = passed;
    const std::vector<std::string> events = RunWith(unverified);
    const auto at = std::find(events.begin(), events.end(), "text:" + passed);
    ASSERT_NE(at, events.end());
    ASSERT_NE(at + 1, events.end());
    EXPECT_EQ(*(at + 1), "text:" + std::string(recovery::kNoManifest));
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
