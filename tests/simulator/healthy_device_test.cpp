// A whole recovery run's commands against a healthy device, through the tool's own steps:
// the device is found, every image lands on its partition, and each call is logged.
#include <gtest/gtest.h>

#include <map>

#include "fastboot/fastboot_steps.h"
#include "tests/simulator/platform_expectations.h"
#include "tests/simulator/simulator_folder.h"

namespace simulator_tests {
namespace {

// Drives a full sequence of flash, erase and reboot steps against a device without faults, then
// compares everything the simulator recorded with the images in the folder. The steps talk to the
// simulator through the console runner, so return codes come from its output while State shows
// what was stored. The order of the calls matters, because a reboot hides the device from the next
// listing and the bootloader partition is written twice. A second test checks the log of the
// command lines themselves.
const CString kImages = ".\\fastboot_images\\";
const CString kBoard = "SMDKEXYNOS-";

class HealthyDevice : public SimulatorTest, public ::testing::WithParamInterface<const char*> {
  protected:
    // Members are constructed in the order of declaration, and m_steps is built from the runner,
    // so the runner has to stay first.
    fastboot::ConsoleCommandRunner m_runner;
    fastboot::FastbootSteps m_steps{m_runner};
};

TEST_P(HealthyDevice, TakesAWholeRunAndKeepsEveryImage) {
    m_folder.WriteScenario(GetParam());

    EXPECT_EQ(m_steps.QueryDevices(), kBoard);
    EXPECT_EQ(m_steps.FlashResizeBootloader(kImages), 0);
    // Checked at this point because FlashBootloader later writes another image to the same
    // partition, and the final map holds just that one.
    EXPECT_EQ(m_folder.State().Partitions().at("bootloader"),
              m_folder.Expected("u-boot_recover_partition_ver.bin"));
    m_steps.RebootDevice();
    EXPECT_EQ(m_steps.QueryDevices(), CString()) << "back in the listing too soon after a reboot";
    EXPECT_EQ(m_steps.QueryDevices(), kBoard);

    EXPECT_EQ(m_steps.FlashFwbl1(kImages), 0);
    EXPECT_EQ(m_steps.FlashBl2(kImages), 0);
    EXPECT_EQ(m_steps.FlashTzsw(kImages), 0);
    EXPECT_EQ(m_steps.FlashBootloader(kImages), 0);
    EXPECT_EQ(m_steps.FlashKernel(kImages), 0);
    EXPECT_EQ(m_steps.FlashRamdisk(kImages), 0);
    EXPECT_EQ(m_steps.FlashSystem(kImages), 0);
    EXPECT_EQ(m_steps.FlashUserdata(kImages), 0);
    EXPECT_EQ(m_steps.EraseFat(), 0);
    m_steps.RebootDevice();

    // The maps are compared whole, so a partition that should not be there fails the test as much
    // as a missing one. The erased fat is present with a default StoredImage, not absent.
    const std::map<std::string, simulator::StoredImage> expected = {
        {"bootloader", m_folder.Expected("u-boot.bin")},
        {"fwbl1", m_folder.Expected("bl/bl1.bin")},
        {"bl2", m_folder.Expected("bl/bl2.bin")},
        {"tzsw", m_folder.Expected("bl/tzsw.bin")},
        {"kernel", m_folder.Expected("r58-kernel")},
        {"ramdisk", m_folder.Expected("r58-ramdisk.img")},
        {"system", m_folder.Expected("r58-system.img")},
        {"userdata", m_folder.Expected("r58-userdata.img")},
        {"fat", simulator::StoredImage{}},
    };
    const simulator::DeviceState state = m_folder.State();
    EXPECT_EQ(state.Partitions(), expected);
    // One listing before the first reboot and two after it make 3; nothing is listed after the
    // second reboot.
    EXPECT_EQ(state.Polls(), 3);
    EXPECT_EQ(state.Reboots(), 2);
}

// The names follow the order of the values: the empty scenario is the new client, "style old" the
// old one.
INSTANTIATE_TEST_SUITE_P(BothClients, HealthyDevice, ::testing::Values("", "style old"),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "NewClient" : "OldClient");
                         });

TEST_F(SimulatorTest, CallLogHoldsEachCommandLineAsTheSimulatorReceivedIt) {
    fastboot::ConsoleCommandRunner runner;
    fastboot::FastbootSteps steps(runner);
    steps.QueryDevices();
    steps.FlashKernel(kImages);
    steps.EraseFat();
    steps.RebootDevice();

    const CallLine calls[] = {
        {"fastboot\\fastboot devices ", "fastboot/fastboot devices"},
        {"fastboot\\fastboot flash kernel .\\fastboot_images\\r58-kernel ",
         "fastboot/fastboot flash kernel ./fastboot_images/r58-kernel"},
        {"fastboot\\fastboot erase fat ", "fastboot/fastboot erase fat"},
        {"fastboot\\fastboot reboot ", "fastboot/fastboot reboot"},
    };
    std::vector<std::string> expected;
    for (const CallLine& call : calls) expected.push_back(ExpectedCallLine(call));
    // Comparing the vectors checks the number and the order of the calls along with their text.
    EXPECT_EQ(m_folder.CallLog(), expected);
    // Everything stays beside the executable, none of it in the user's folder.
    EXPECT_FALSE(std::filesystem::exists(m_folder.Root() / "calls.log"));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Root() / "state"));
}

}  // namespace
}  // namespace simulator_tests
