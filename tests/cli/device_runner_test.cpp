// One device among several: every command the run sends names the device by its USB path, and
// its device wait sees that device alone.
#include "cli/device_runner.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fastboot/fastboot_steps.h"

namespace {

// Records each line it is sent and answers with a fixed text.
class RecordingRunner final : public fastboot::CommandRunner {
  public:
    explicit RecordingRunner(std::string answer) : m_answer(std::move(answer)) {}
    CString Run(const CString& strCommand, const CString& strArgument) override {
        lines.push_back(fastboot::JoinCommandLine(strCommand, strArgument).str());
        return CString(m_answer);
    }
    std::vector<std::string> lines;

  private:
    std::string m_answer;
};

struct StepCase {
    const char* name;
    std::function<void(fastboot::FastbootSteps&)> call;
    const char* sent;
};

class DeviceRunnerStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(DeviceRunnerStepTest, SendsTheStepToItsDeviceAlone) {
    auto inner = std::make_shared<RecordingRunner>("Finished. Total time: 0.001s\n");
    cli::DeviceRunner device(inner, "usb:1-2");
    fastboot::FastbootSteps steps(device);
    GetParam().call(steps);
    EXPECT_EQ(inner->lines, std::vector<std::string>{GetParam().sent});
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
    cli::DeviceRunner device(std::make_shared<RecordingRunner>(GetParam().listing), "usb:1-2");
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

}  // namespace
