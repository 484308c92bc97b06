// The Linux dialog program as a user runs it: tavik-recovery in a copy of the user folder, with
// the simulator as the device, worked from outside through the X server's keyboard (xdotool).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/user_folder_copy.h"
#include "tests/e2e/x_session_posix.h"
#include "tests/support/child_process_posix.h"

namespace {

using namespace std::chrono_literals;
using testing_support::EscapeEndsIt;
using testing_support::Running;
using testing_support::WaitUntil;
using testing_support::Xdotool;

std::vector<std::string> CommandsBesidesListings(const std::string& strCallLog) {
    std::vector<std::string> commands;
    std::istringstream lines(strCallLog);
    for (std::string line; std::getline(lines, line);) {
        if (line != "fastboot/fastboot devices") commands.push_back(line);
    }
    return commands;
}

// The program started from elsewhere, as a file manager starts it, so that it works in its
// own folder, and its window given the keyboard.
class ProgramOnX : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    }

    void Open(const std::string& strScenario) {
        folder.Scenario(strScenario);
        unsetenv("QT_QPA_PLATFORM");
        std::filesystem::current_path(folder.Root().parent_path());
        app = std::make_unique<testing_support::Child>(
            std::vector<std::string>{(folder.Root() / "tavik-recovery").string()});
        ASSERT_GT(app->Pid(), 0);
        std::istringstream found(
            Xdotool({"search", "--sync", "--onlyvisible", "--pid", std::to_string(app->Pid()),
                     "--name", "^Tavik QM Recovery Tool"}));
        std::string strWindow;
        found >> strWindow;
        ASSERT_FALSE(strWindow.empty());
        Xdotool({"windowfocus", "--sync", strWindow});
    }

    testing_support::UserFolderCopy folder{"e2e-qt"};
    std::unique_ptr<testing_support::Child> app;
};

const std::string kKernel = "fastboot/fastboot flash kernel ./fastboot_images/r58-kernel";

TEST_F(ProgramOnX, EnterRecoversTheDeviceAndEscapeWaitsForExit) {
    ASSERT_NO_FATAL_FAILURE(Open(""));
    Xdotool({"key", "--clearmodifiers", "Return"});

    // The first write comes after the device was found, which disabled Exit until the run's
    // end; seconds of the run's own pauses still lie ahead.
    ASSERT_TRUE(WaitUntil([&] { return !CommandsBesidesListings(folder.CallLog()).empty(); }, 60s))
        << folder.CallLog();
    Xdotool({"key", "Escape"});

    ASSERT_TRUE(WaitUntil(
        [&] {
            return CommandsBesidesListings(folder.CallLog()).size() == 12 || !Running(app->Pid());
        },
        60s));
    EXPECT_TRUE(Running(app->Pid())) << "Escape closed the program while Exit was disabled";
    EXPECT_EQ(CommandsBesidesListings(folder.CallLog()),
              (std::vector<std::string>{
                  "fastboot/fastboot flash bootloader "
                  "./fastboot_images/u-boot_recover_partition_ver.bin",
                  "fastboot/fastboot reboot",
                  "fastboot/fastboot flash fwbl1 ./fastboot_images/bl/bl1.bin",
                  "fastboot/fastboot flash bl2 ./fastboot_images/bl/bl2.bin",
                  "fastboot/fastboot flash tzsw ./fastboot_images/bl/tzsw.bin",
                  "fastboot/fastboot flash bootloader ./fastboot_images/u-boot.bin",
                  kKernel,
                  "fastboot/fastboot flash ramdisk ./fastboot_images/r58-ramdisk.img",
                  "fastboot/fastboot flash system ./fastboot_images/r58-system.img",
                  "fastboot/fastboot flash userdata ./fastboot_images/r58-userdata.img",
                  "fastboot/fastboot erase fat",
                  "fastboot/fastboot reboot",
              }));

    // Once the run has ended Exit is enabled again, and Escape ends the program.
    ASSERT_TRUE(EscapeEndsIt(app->Pid(), 30s));
    EXPECT_EQ(app->Finish().status, 0);
}

TEST_F(ProgramOnX, EscapeEndsAStalledRunOnceTheWatchdogReleasesExit) {
    ASSERT_NO_FATAL_FAILURE(Open("hang kernel 600\n"));
    Xdotool({"key", "--clearmodifiers", "Return"});
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto commands = CommandsBesidesListings(folder.CallLog());
            return !commands.empty() && commands.back() == kKernel;
        },
        60s))
        << folder.CallLog();

    // Sixty seconds without progress release Exit; the run stays stalled in its command, and
    // the program ends without waiting for it.
    ASSERT_TRUE(EscapeEndsIt(app->Pid(), 90s)) << "the program did not end";
    EXPECT_EQ(app->Finish().status, 0);
    EXPECT_EQ(CommandsBesidesListings(folder.CallLog()).back(), kKernel);
    EXPECT_FALSE(std::filesystem::exists(folder.Root() / "fastboot" / "holds.log"))
        << "the stalled command ran its course first";
}

}  // namespace
