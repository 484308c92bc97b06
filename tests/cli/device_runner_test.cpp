// One device among several: every command the run sends names the device by its USB path, its
// device wait sees that device alone, and a write's verdict reaches the run as fastboot's answer
// gave it.
#include "cli/device_runner.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/watched_runner.h"
#include "fastboot/fastboot_steps.h"
#include "tests/support/canned_runner.h"

namespace {

using testing_support::CannedRunner;

struct StepCase {
    const char* name;
    std::function<void(fastboot::FastbootSteps&)> call;
    const char* sent;
};

class DeviceRunnerStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(DeviceRunnerStepTest, SendsTheStepToItsDeviceAlone) {
    auto inner = std::make_shared<CannedRunner>("Finished. Total time: 0.001s\n");
    cli::DeviceRunner device(inner, "usb:1-2");
    fastboot::FastbootSteps steps(device);
    GetParam().call(steps);
    EXPECT_EQ(inner->Lines(), std::vector<std::string>{GetParam().sent});
}

const CString kFolder = ".\\fastboot_images\\";

INSTANTIATE_TEST_SUITE_P(
    Steps, DeviceRunnerStepTest,
    ::testing::Values(
        StepCase{"Resize", [](auto& s) { s.FlashResizeBootloader(kFolder); },
                 "fastboot\\fastboot -s usb:1-2 flash bootloader "
                 ".\\fastboot_images\\u-boot_recover_partition_ver.bin "},
        StepCase{"Fwbl1", [](auto& s) { s.FlashFwbl1(kFolder); },
                 "fastboot\\fastboot -s usb:1-2 flash fwbl1 .\\fastboot_images\\bl\\bl1.bin "},
        StepCase{"Bl2", [](auto& s) { s.FlashBl2(kFolder); },
                 "fastboot\\fastboot -s usb:1-2 flash bl2 .\\fastboot_images\\bl\\bl2.bin "},
        StepCase{"Tzsw", [](auto& s) { s.FlashTzsw(kFolder); },
                 "fastboot\\fastboot -s usb:1-2 flash tzsw .\\fastboot_images\\bl\\tzsw.bin "},
        StepCase{"Bootloader", [](auto& s) { s.FlashBootloader(kFolder); },
                 "fastboot\\fastboot -s usb:1-2 flash bootloader .\\fastboot_images\\u-boot.bin "},
        StepCase{"Kernel", [](auto& s) { s.FlashKernel(kFolder); },
                 "fastboot\\fastboot -s usb:1-2 flash kernel .\\fastboot_images\\r58-kernel "},
        StepCase{
            "Ramdisk", [](auto& s) { s.FlashRamdisk(kFolder); },
            "fastboot\\fastboot -s usb:1-2 flash ramdisk .\\fastboot_images\\r58-ramdisk.img "},
        StepCase{"System", [](auto& s) { s.FlashSystem(kFolder); },
                 "fastboot\\fastboot -s usb:1-2 flash system .\\fastboot_images\\r58-system.img "},
        StepCase{"Userdata", [](auto& s) { s.FlashUserdata(kFolder); },
                 "fastboot\\fastboot -s usb:1-2 flash userdata "
                 ".\\fastboot_images\\r58-userdata.img "},
        StepCase{"EraseFat", [](auto& s) { s.EraseFat(); },
                 "fastboot\\fastboot -s usb:1-2 erase fat "},
        StepCase{"Reboot", [](auto& s) { s.RebootDevice(); },
                 "fastboot\\fastboot -s usb:1-2 reboot "},
        // "-s" does not narrow a listing: the long one is asked for, and read.
        StepCase{"Poll", [](auto& s) { s.QueryDevices(); }, "fastboot\\fastboot devices -l "}),
    [](const auto& info) { return std::string(info.param.name); });

struct ListingCase {
    const char* name;
    const char* listing;  // what `devices -l` printed
    const char* seen;     // the cleaned listing the run's wait sees for usb:1-2
};

class DeviceRunnerWaitTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(DeviceRunnerWaitTest, SeesItsOwnDeviceAlone) {
    cli::DeviceRunner device(std::make_shared<CannedRunner>(GetParam().listing), "usb:1-2");
    fastboot::FastbootSteps steps(device);
    EXPECT_EQ(steps.QueryDevices().str(), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(
    Listings, DeviceRunnerWaitTest,
    ::testing::Values(
        ListingCase{"AmongOthers",
                    "SMDKEXYNOS-            fastboot usb:1-1\n"
                    "SMDKEXYNOS-            fastboot usb:1-2\n"
                    "SMDKEXYNOS-            fastboot usb:1-3\n",
                    "SMDKEXYNOS-"},
        ListingCase{"OldClient", "SMDKEXYNOS-            fastboot usb:1-2\r\n", "SMDKEXYNOS-"},
        ListingCase{"Gone", "SMDKEXYNOS-            fastboot usb:1-1\n", ""},
        ListingCase{"NoneAtAll", "", ""},
        // A longer path that starts with its own is another port.
        ListingCase{"LongerPath", "SMDKEXYNOS-            fastboot usb:1-21\n", ""},
        ListingCase{"PlainListing", "SMDKEXYNOS-\tfastboot\n", ""},
        ListingCase{"NoPermissions",
                    "no permissions (user in plugdev group; are your udev rules wrong?); see "
                    "[http://developer.android.com/tools/device.html] fastboot usb:1-2\n",
                    ""},
        // Another board on its port is listed as it is: the wait goes on.
        ListingCase{"OtherBoard", "R58QN0001              fastboot usb:1-2\n", "R58QN0001"},
        // A port listed twice names no one device (found by fuzzing).
        ListingCase{"PathTwice",
                    "SMDKEXYNOS- usb:1-2\n"
                    "R58QN0001              fastboot usb:1-2\n",
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceRunnerTest, ADeviceInAnotherModeDoesNotEndItsWait) {
    for (const char* state : {"offline", "unauthorized", "recovery", "sideload", "bootloader"}) {
        const std::string listing = std::string("SMDKEXYNOS-            ") + state + " usb:1-1\n";
        EXPECT_FALSE(cli::WatchedRunner::FindsTheDevice(cli::ListingOf(listing.c_str(), "usb:1-1")))
            << state;
    }
    EXPECT_TRUE(cli::WatchedRunner::FindsTheDevice(
        cli::ListingOf("SMDKEXYNOS-            fastboot usb:1-1\n", "usb:1-1")));
}

// Answers every command with one reply, its verdict as given, whatever the output says.
class GivenReply final : public fastboot::CommandRunner {
  public:
    explicit GivenReply(fastboot::Reply reply) : m_reply(std::move(reply)) {}
    fastboot::Reply Run(const fastboot::Command&) override { return m_reply; }

  private:
    const fastboot::Reply m_reply;
};

struct VerdictCase {
    const char* name;
    fastboot::Reply reply;  // an output that, judged again, would say the other thing
    int stepResult;
};

void PrintTo(const VerdictCase& c, std::ostream* out) { *out << c.name; }

class DeviceVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

// A write is judged once, where fastboot answered: the device's runner and the watched runner
// above it, as the bench stacks them, take that verdict.
TEST_P(DeviceVerdictTest, IsTheOneFastbootsAnswerWasGiven) {
    auto watched = std::make_shared<cli::WatchedRunner>(
        std::make_shared<cli::DeviceRunner>(std::make_shared<GivenReply>(GetParam().reply),
                                            "usb:1-2"),
        [] { return std::string("[6 of 10] Flashing kernel."); });
    fastboot::FastbootSteps steps(*watched);
    EXPECT_EQ(steps.FlashKernel(kFolder), GetParam().stepResult);
    const cli::WatchedRunner::Report report = watched->Now();
    EXPECT_EQ(report.writtenStep, "[6 of 10] Flashing kernel");
    EXPECT_EQ(report.writeFinished, GetParam().stepResult == 0);
    EXPECT_EQ(report.failedStep.empty(), GetParam().stepResult == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, DeviceVerdictTest,
    ::testing::Values(
        VerdictCase{"Failed", {"Finished. Total time: 0.001s\n", fastboot::Verdict::kFailed}, -1},
        VerdictCase{"Finished", {"FAILED (remote: locked)\n", fastboot::Verdict::kFinished}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
