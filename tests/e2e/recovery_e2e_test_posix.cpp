// The Linux dialog program as a user runs it: tavik-recovery in a copy of the user folder, with
// the simulator as the device, worked from outside through the X server's keyboard (xdotool).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/user_folder_copy.h"
#include "tests/e2e/x_session_posix.h"
#include "tests/support/child_process_posix.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_display_posix.h"

namespace {

using namespace std::chrono_literals;
using testing_support::EscapeEndsIt;
using testing_support::Focus;
using testing_support::Running;
using testing_support::WaitForWindow;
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
// own folder, and its window given the keyboard. Each case has a display of its own where the
// machine has Xvfb, else it takes the one in DISPLAY.
class ProgramOnX : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!display.Name().empty()) {
            setenv("DISPLAY", display.Name().c_str(), 1);
        } else if (!std::getenv("DISPLAY")) {
            GTEST_SKIP() << "no X display: " << display.Problem() << ", and DISPLAY is not set";
        }
        if (!Xdotool({"version"})) GTEST_SKIP() << "xdotool cannot be run";
        if (!Xdotool({"getdisplaygeometry"})) {
            GTEST_SKIP() << "the X display " << std::getenv("DISPLAY") << " cannot be opened";
        }
    }

    void Open(const std::string& strScenario) {
        folder.Scenario(strScenario);
        unsetenv("QT_QPA_PLATFORM");
        // A home of the case's own: the program keeps a transcript of each run there, and must
        // neither fill the user's nor share one with a case running beside it.
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_STATE_HOME");
        std::filesystem::current_path(folder.Root().parent_path());
        app = std::make_unique<testing_support::Child>(
            std::vector<std::string>{(folder.Root() / "tavik-recovery").string()});
        ASSERT_GT(app->Pid(), 0);
        // The caption names the folder the run works in.
        const std::string strWindow =
            WaitForWindow(app->Pid(), "^Tavik QM Recovery Tool .+", std::chrono::minutes(1));
        ASSERT_FALSE(strWindow.empty())
            << "the program's window did not show; output: " << app->Output();
        ASSERT_TRUE(Focus(strWindow, std::chrono::minutes(1)));
    }

    const testing_support::PrivateXDisplay display;
    testing_support::UserFolderCopy folder{
        std::string("e2e-qt-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::unique_ptr<testing_support::Child> app;
    const std::filesystem::path home =
        folder.Root().parent_path() / (folder.Root().filename().string() + "-home");
};

const std::string kKernel = "fastboot/fastboot flash kernel ./fastboot_images/r58-kernel";

TEST_F(ProgramOnX, EnterRecoversTheDeviceAndEscapeWaitsForExit) {
    ASSERT_NO_FATAL_FAILURE(Open(""));
    Xdotool({"key", "--clearmodifiers", "Return"});

    // The first write comes after the device was found, which disabled Exit until the run's
    // end; seconds of the run's own pauses still lie ahead.
    ASSERT_TRUE(WaitUntil([&] { return !CommandsBesidesListings(folder.CallLog()).empty(); },
                          "the first write"))
        << folder.CallLog();
    Xdotool({"key", "Escape"});

    ASSERT_TRUE(WaitUntil(
        [&] {
            return CommandsBesidesListings(folder.CallLog()).size() == 12 || !Running(app->Pid());
        },
        "the run's twelfth command or the program's end"));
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
    ASSERT_TRUE(EscapeEndsIt(app->Pid(), testing_support::kWaitLimit));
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
        "the kernel's write"))
        << folder.CallLog();

    // Finding the device disabled Exit, and only sixty seconds without progress release it:
    // until then Escape is refused. Then the run stays stalled in its command, and the program
    // ends without waiting for it.
    EXPECT_FALSE(EscapeEndsIt(app->Pid(), 30s))
        << "Escape closed the program before the watchdog released Exit";
    ASSERT_TRUE(EscapeEndsIt(app->Pid(), 90s));
    EXPECT_EQ(app->Finish().status, 0);
    EXPECT_EQ(CommandsBesidesListings(folder.CallLog()).back(), kKernel);
    EXPECT_FALSE(std::filesystem::exists(folder.Root() / "fastboot" / "holds.log"))
        << "the stalled command ran its course first";
}

}  // namespace
