// The Linux dialog program as a user runs it: tavik-recovery in a copy of the user folder, with
// the simulator as the device, worked from outside through the X server's keyboard (xdotool).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/user_folder_copy.h"
#include "tests/support/child_process_posix.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_display_posix.h"

namespace {

using namespace std::chrono_literals;
using testing_support::WaitUntil;

// Runs xdotool with args and returns what it printed; waits for that process only, and for at
// most a minute: nullopt when it could not start, failed or had to be killed.
std::optional<std::string> Xdotool(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>("xdotool")};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    pid_t pid = 0;
    const bool bStarted =
        posix_spawnp(&pid, "xdotool", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string output;
    const testing_support::Deadline deadline;
    pollfd ready{fds[0], POLLIN, 0};
    char buffer[256];
    for (ssize_t n = 1; n > 0 && poll(&ready, 1, deadline.Milliseconds()) == 1;) {
        if ((n = read(fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, n);
    }
    close(fds[0]);
    if (!bStarted) return std::nullopt;
    if (deadline.Passed()) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (deadline.Passed() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

std::vector<std::string> CommandsBesidesListings(const std::string& strCallLog) {
    std::vector<std::string> commands;
    std::istringstream lines(strCallLog);
    for (std::string line; std::getline(lines, line);) {
        if (line != "fastboot/fastboot devices") commands.push_back(line);
    }
    return commands;
}

// Leaves an ended child to be reaped by its owner.
bool Running(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

// Presses Escape until the program has ended.
::testing::AssertionResult EscapeEndsIt(pid_t pid, std::chrono::seconds limit) {
    return WaitUntil(
        [&] {
            Xdotool({"key", "Escape"});
            return WaitUntil([&] { return !Running(pid); }, "the program to end", 1s);
        },
        "Escape to end the program", limit);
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
        std::filesystem::current_path(folder.Root().parent_path());
        app = std::make_unique<testing_support::Child>(
            std::vector<std::string>{(folder.Root() / "tavik-recovery").string()});
        ASSERT_GT(app->Pid(), 0);
        std::string strWindow;
        ASSERT_TRUE(WaitUntil(
            [&] {
                // Every condition, not any (xdotool's default); it fails while none matches.
                std::istringstream(
                    Xdotool({"search", "--all", "--onlyvisible", "--pid",
                             std::to_string(app->Pid()), "--name", "^Tavik QM Recovery Tool$"})
                        .value_or("")) >>
                    strWindow;
                return !strWindow.empty();
            },
            "the program's window to show"));
        ASSERT_TRUE(WaitUntil(
            [&] {
                Xdotool({"windowfocus", strWindow});
                return Xdotool({"getwindowfocus"}).value_or("") == strWindow + "\n";
            },
            "the program's window to take the keyboard"));
    }

    const testing_support::PrivateXDisplay display;
    testing_support::UserFolderCopy folder{
        std::string("e2e-qt-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::unique_ptr<testing_support::Child> app;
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
