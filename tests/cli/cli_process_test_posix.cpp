// tavik-recovery-cli as a user starts it, in a copy of the user folder with the simulator.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/user_folder_copy.h"
#include "tests/support/child_process_posix.h"

namespace {

using testing_support::UserFolderCopy;

using Outcome = testing_support::ChildOutcome;

// Runs the runner in the current directory; `during` sees the output so far and may act.
Outcome RunCli(std::vector<std::string> args,
               const std::function<void(pid_t, const std::string&)>& during = {}) {
    args.insert(args.begin(), "./tavik-recovery-cli");
    return testing_support::RunChild(args, during);
}

std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\n";
    return text;
}

const std::string kAllCalls = Lines({
    "fastboot/fastboot devices",
    "fastboot/fastboot flash bootloader ./fastboot_images/u-boot_recover_partition_ver.bin",
    "fastboot/fastboot reboot",
    "fastboot/fastboot devices",
    "fastboot/fastboot devices",
    "fastboot/fastboot flash fwbl1 ./fastboot_images/bl/bl1.bin",
    "fastboot/fastboot flash bl2 ./fastboot_images/bl/bl2.bin",
    "fastboot/fastboot flash tzsw ./fastboot_images/bl/tzsw.bin",
    "fastboot/fastboot flash bootloader ./fastboot_images/u-boot.bin",
    "fastboot/fastboot flash kernel ./fastboot_images/r58-kernel",
    "fastboot/fastboot flash ramdisk ./fastboot_images/r58-ramdisk.img",
    "fastboot/fastboot flash system ./fastboot_images/r58-system.img",
    "fastboot/fastboot flash userdata ./fastboot_images/r58-userdata.img",
    "fastboot/fastboot erase fat",
    "fastboot/fastboot reboot",
});

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(CliProcessTest, RecoversTheSimulatedDevice) {
    for (const char* style : {"new", "old"}) {
        UserFolderCopy folder(std::string("success-") + style);
        folder.Scenario(std::string("style ") + style + "\n");
        const Outcome outcome = RunCli({});
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_EQ(outcome.output.rfind("Please connect a Tavik QM in fastboot mode.\nConnected\n"
                                       "[1 of 10] Resizing partition... Finished.\n",
                                       0),
                  0u)
            << outcome.output;
        EXPECT_TRUE(EndsWith(outcome.output, "\nReboot device.\nCompleted.\n")) << outcome.output;
        // The device misses one listing after the first reboot, so the second wait polls twice.
        EXPECT_EQ(folder.CallLog(), kAllCalls) << style;
    }
}

TEST(CliProcessTest, RefusedWriteFailsTheRunWithoutTheFinalReboot) {
    UserFolderCopy folder("refused");
    folder.Scenario("fail tzsw\n");
    const Outcome outcome = RunCli({});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(EndsWith(outcome.output,
                         "\n[10 of 10] Erasing FAT... Finished.\nError : Flashing failed.\n"))
        << outcome.output;
    const std::string calls = folder.CallLog();
    EXPECT_EQ(calls, kAllCalls.substr(0, kAllCalls.find("fastboot/fastboot flash bootloader ./"
                                                        "fastboot_images/u-boot.bin")));
}

TEST(CliProcessTest, WaitRunsOutWhenNoDeviceAppears) {
    UserFolderCopy folder("no-device");
    folder.Scenario("devices none\n");
    const Outcome outcome = RunCli({"--wait", "1"});
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.output,
              "Please connect a Tavik QM in fastboot mode.\n"
              "No Tavik QM in fastboot mode appeared within 1 second.\n");
}

TEST(CliProcessTest, CheckNamesAMissingImageAndFlashesNothing) {
    UserFolderCopy folder("check");
    std::filesystem::remove("fastboot_images/r58-system.img");
    const Outcome outcome = RunCli({"--check"});
    EXPECT_EQ(outcome.status, 4);
    EXPECT_EQ(outcome.output,
              "image missing: fastboot_images/r58-system.img\n"
              "1 problem found; nothing was flashed.\n");
    EXPECT_EQ(folder.CallLog(), "");
}

TEST(CliProcessTest, WorksInTheFolderNamedByDashC) {
    UserFolderCopy folder("elsewhere");
    const std::string root = folder.Root().string();
    const Outcome outcome = RunCli({"-C", root, "--check"});
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    const Outcome missing = RunCli({"-C", root + "/no-such-folder"});
    EXPECT_EQ(missing.status, 2);
}

TEST(CliProcessTest, BadOptionIsOneLineAndStatusTwo) {
    UserFolderCopy folder("usage");
    const Outcome outcome = RunCli({"--wait", "soon"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.output,
              "tavik-recovery-cli: --wait takes a whole number of seconds above 0, not 'soon' "
              "(see --help)\n");
}

TEST(CliProcessTest, CtrlCEndsTheRunPromptlyAndNamesTheStep) {
    UserFolderCopy folder("interrupt");
    folder.Scenario("hang kernel 60\n");
    bool sent = false;
    std::chrono::steady_clock::time_point sentAt;
    const Outcome outcome = RunCli({}, [&](pid_t pid, const std::string& output) {
        // Piped, the kernel's line shows only once done; the call log tells when it began.
        if (sent ||
            output.find("[5 of 10] Flashing bootloader... Finished.") == std::string::npos) {
            return;
        }
        for (int i = 0; i < 1000 && folder.CallLog().find("flash kernel") == std::string::npos;
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        {
            kill(pid, SIGINT);
            sent = true;
            sentAt = std::chrono::steady_clock::now();
        }
    });
    ASSERT_TRUE(sent) << outcome.output;
    EXPECT_EQ(outcome.status, 130);
    EXPECT_NE(outcome.output.find("Interrupted during [6 of 10] Flashing kernel. The device was "
                                  "left there, in fastboot mode; run the recovery again.\n"),
              std::string::npos)
        << outcome.output;
    // The simulated write would hold its output open for a minute.
    EXPECT_LT(std::chrono::steady_clock::now() - sentAt, std::chrono::seconds(30));
}

}  // namespace
