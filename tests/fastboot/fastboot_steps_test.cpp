// The step catalogue: exact command lines, and how each transcript is judged.
#include "fastboot/fastboot_steps.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/canned_runner.h"
#include "tests/support/fakes.h"

namespace {

using fastboot::FastbootSteps;
using testing_support::CannedRunner;
using testing_support::Fixture;

// Drives FastbootSteps with a CannedRunner, which answers each command with a fixed text and
// records the line it was given, so no device or client is needed. The step tests check both
// directions: the exact line sent, and the result drawn from the answer. The transcript table then
// tests the judging alone, on captured output of two client generations and on short made-up
// texts.
const CString kFolder = ".\\fastboot_images\\";

struct StepCase {
    const char* name;
    // Wraps the member call so that steps with and without a folder share one signature; it
    // returns 0 for success and -1 for failure.
    std::function<int(FastbootSteps&)> call;
    const char* line;
};

// Rows stand in run order: the kernel is the sixth and the erase the tenth, the numbers by which
// RunStep finds them. Two rows flash the bootloader partition with different images, so the image
// name alone tells them apart.
const StepCase kStepCases[] = {
    {"resize", [](FastbootSteps& s) { return s.FlashResizeBootloader(kFolder); },
     "fastboot\\fastboot flash bootloader .\\fastboot_images\\u-boot_recover_partition_ver.bin "},
    {"fwbl1", [](FastbootSteps& s) { return s.FlashFwbl1(kFolder); },
     "fastboot\\fastboot flash fwbl1 .\\fastboot_images\\bl\\bl1.bin "},
    {"bl2", [](FastbootSteps& s) { return s.FlashBl2(kFolder); },
     "fastboot\\fastboot flash bl2 .\\fastboot_images\\bl\\bl2.bin "},
    {"tzsw", [](FastbootSteps& s) { return s.FlashTzsw(kFolder); },
     "fastboot\\fastboot flash tzsw .\\fastboot_images\\bl\\tzsw.bin "},
    {"bootloader", [](FastbootSteps& s) { return s.FlashBootloader(kFolder); },
     "fastboot\\fastboot flash bootloader .\\fastboot_images\\u-boot.bin "},
    {"kernel", [](FastbootSteps& s) { return s.FlashKernel(kFolder); },
     "fastboot\\fastboot flash kernel .\\fastboot_images\\r58-kernel "},
    {"ramdisk", [](FastbootSteps& s) { return s.FlashRamdisk(kFolder); },
     "fastboot\\fastboot flash ramdisk .\\fastboot_images\\r58-ramdisk.img "},
    {"system", [](FastbootSteps& s) { return s.FlashSystem(kFolder); },
     "fastboot\\fastboot flash system .\\fastboot_images\\r58-system.img "},
    {"userdata", [](FastbootSteps& s) { return s.FlashUserdata(kFolder); },
     "fastboot\\fastboot flash userdata .\\fastboot_images\\r58-userdata.img "},
    {"erase_fat", [](FastbootSteps& s) { return s.EraseFat(); }, "fastboot\\fastboot erase fat "},
};

class StepCommandTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepCommandTest, SendsItsExactLineOnceAndJudgesTheAnswer) {
    CannedRunner success(Fixture("new-flash-ok.txt"));
    FastbootSteps steps(success);
    EXPECT_EQ(GetParam().call(steps), 0);
    // Comparing the whole list also catches a line sent twice, or another command sent before it.
    ASSERT_EQ(success.Lines(), std::vector<std::string>{GetParam().line});

    CannedRunner silent("");
    FastbootSteps silentSteps(silent);
    EXPECT_EQ(GetParam().call(silentSteps), -1) << "no output is no success";
}

INSTANTIATE_TEST_SUITE_P(Catalogue, StepCommandTest, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both lengths include the closing space. For the kernel: 17 for the program, 14 for " flash
// kernel ", 18 for the folder, 10 for the image and 1 space make 60. The empty answers make both
// steps fail, but their lines are recorded all the same.
TEST(StepCommandTest, KernelLineIsSixtyAndResizeLineEightySixCharacters) {
    CannedRunner runner("");
    FastbootSteps steps(runner);
    steps.FlashKernel(kFolder);
    steps.FlashResizeBootloader(kFolder);
    // Stops the test here if a line is absent, as the indexing below would then read past the end.
    ASSERT_EQ(runner.Lines().size(), 2u);
    EXPECT_EQ(runner.Lines()[0].size(), 60u) << runner.Lines()[0];
    EXPECT_EQ(runner.Lines()[1].size(), 86u) << runner.Lines()[1];
}

TEST(StepCommandTest, QueryAndRebootSendTheirLines) {
    CannedRunner runner(Fixture("devices-one.txt"));
    FastbootSteps steps(runner);
    // The caller gets the cleaned listing, without the word "fastboot" or the trailing newline.
    EXPECT_EQ(steps.QueryDevices().str(), "SMDKEXYNOS-");
    steps.RebootDevice();
    EXPECT_EQ(runner.Lines(), (std::vector<std::string>{"fastboot\\fastboot devices ",
                                                        "fastboot\\fastboot reboot "}));
}

TEST(StepCommandTest, QueryWithoutOutputIsEmpty) {
    CannedRunner runner("");
    FastbootSteps steps(runner);
    EXPECT_TRUE(steps.QueryDevices().IsEmpty());
}

struct Transcript {
    const char* name;
    std::string output;
    int verdict;
};

class JudgeTest : public ::testing::TestWithParam<Transcript> {};

TEST_P(JudgeTest, ReachesTheVerdictOfTheTranscript) {
    EXPECT_EQ(fastboot::JudgeStepOutput(CString(GetParam().output)), GetParam().verdict);
}

// Success needs the word "finished", in any capitals and anywhere in the text; "OKAY" alone gives
// -1. A refusal outweighs it, as in the old client's refused flash. Lines with "error" or
// "warning" are no refusal, and neither is "Failed" in mixed capitals, so "Failed once\nfinished."
// gives 0.
INSTANTIATE_TEST_SUITE_P(
    BothGenerations, JudgeTest,
    ::testing::Values(
        Transcript{"new_flash_ok", Fixture("new-flash-ok.txt"), 0},
        Transcript{"new_flash_refused", Fixture("new-flash-fail.txt"), -1},
        Transcript{"new_flash_no_file", Fixture("new-flash-nofile.txt"), -1},
        Transcript{"new_erase_ok", Fixture("new-erase-ok.txt"), 0},
        Transcript{"new_erase_refused", Fixture("new-erase-fail.txt"), -1},
        Transcript{"old_flash_ok", Fixture("old-flash-ok.txt"), 0},
        Transcript{"old_flash_refused_yet_finished", Fixture("old-flash-fail.txt"), -1},
        Transcript{"old_flash_no_file", Fixture("old-flash-nofile.txt"), -1},
        Transcript{"old_erase_ok", Fixture("old-erase-ok.txt"), 0},
        Transcript{"word_inside_a_longer_line", "log: all steps finished!", 0},
        Transcript{"word_after_error_lines", "error: retrying\nwarning\nfinished. total", 0},
        Transcript{"all_capitals", "FINISHED. TOTAL TIME: 0.1s", 0},
        Transcript{"failed_in_other_capitals_is_not_a_refusal", "Failed once\nfinished.", 0},
        Transcript{"empty", "", -1}, Transcript{"no_word", "OKAY [  0.001s]\n", -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
