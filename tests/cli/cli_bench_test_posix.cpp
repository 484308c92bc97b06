// The service bench (--all) as a user starts it, against several simulated devices. Each
// device's commands are told apart in the simulator's one call log by their "-s usb:PATH".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/cli/cli_calls_posix.h"
#include "tests/cli/record_pipe_posix.h"
#include "tests/cli/stalled_run_posix.h"
#include "tests/cli/user_folder_copy.h"
#include "tests/support/child_process_posix.h"
#include "tests/support/file_text.h"

namespace {

using testing_support::Child;
using testing_support::CtrlCAfter;
using testing_support::EndsWith;
using testing_support::FileText;
using testing_support::HeldRun;
using testing_support::InOrder;
using testing_support::kAllCalls;
using testing_support::kCli;
using testing_support::kTerminalJob;
using testing_support::RecordPipe;
using testing_support::RunCli;
using testing_support::StalledRun;
using testing_support::UserFolderCopy;
using Outcome = testing_support::ChildOutcome;

// A device listed again at once after each reboot never leaves the listing: once its run has
// ended, the bench must not take it up again, and nothing depends on how fast polls come.
const char* const kStaysListed = "reboot-absent 0\n";
const char* const kWait = "1";

// The device commands of a whole recovery as one device receives them: the polls are shared
// listings ("devices -l"), every other call names the device.
std::string DeviceCalls(const std::string& path, const std::string& through = "") {
    std::istringstream all(kAllCalls);
    std::string calls;
    const std::string program = "fastboot/fastboot ";
    for (std::string line; std::getline(all, line);) {
        if (line == program + "devices") continue;
        calls += program + "-s " + path + " " + line.substr(program.size()) + "\n";
        if (!through.empty() && line.find(through) != std::string::npos) break;
    }
    return calls;
}

// The calls of the log that name path.
std::string CallsOf(const std::string& log, const std::string& path) {
    std::istringstream lines(log);
    std::string calls;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" -s " + path + " ") != std::string::npos) calls += line + "\n";
    }
    return calls;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The lines of piped output that path's run printed: each device's thread prints its own, so
// other devices' lines may come between two of them.
std::string LinesOf(const std::string& output, const std::string& path) {
    std::istringstream lines(output);
    std::string own;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(path + ": ", 0) == 0) own += line + "\n";
    }
    return own;
}

TEST(CliBenchTest, RecoversThreeDevicesAtOnceOneFailingAtStepSix) {
    for (const char* style : {"new", "old"}) {
        UserFolderCopy folder(std::string("bench-three-") + style);
        folder.Scenario(std::string("style ") + style + "\ndevice usb:1-1\n" + kStaysListed +
                        "device usb:1-2\n" + kStaysListed + "device usb:1-3\n" + kStaysListed +
                        "fail kernel\n");
        const Outcome outcome = RunCli({"--all", "--wait", kWait, "--log", "logs"});
        EXPECT_EQ(outcome.status, 1) << outcome.output;

        const std::string log = folder.CallLog();
        EXPECT_EQ(CallsOf(log, "usb:1-1"), DeviceCalls("usb:1-1")) << style;
        EXPECT_EQ(CallsOf(log, "usb:1-2"), DeviceCalls("usb:1-2")) << style;
        // No final reboot, and the failed device, still listed, is not taken up again.
        EXPECT_EQ(CallsOf(log, "usb:1-3"), DeviceCalls("usb:1-3", "flash kernel")) << style;

        // Piped: each line of each device's log, prefixed with its path.
        const std::string& out = outcome.output;
        EXPECT_TRUE(Has(out, "usb:1-1: Completed.\n") && Has(out, "usb:1-2: Completed.\n")) << out;
        EXPECT_TRUE(Has(LinesOf(out, "usb:1-3"),
                        "usb:1-3: [6 of 10] Flashing kernel... Finished.\n"
                        "usb:1-3: [7 of 10] Flashing ramdisk... Finished.\n"))
            << out;
        // Other devices' lines may come between.
        EXPECT_TRUE(
            InOrder(out, {"usb:1-3: Error : Flashing failed.\n",
                          "usb:1-3: fastboot said, for fastboot/fastboot -s usb:1-3 flash kernel "
                          "./fastboot_images/r58-kernel:\n"}))
            << out;
        const std::string summary =
            "Summary: 2 completed, 1 failed.\nCompleted (2):\n  usb:1-1\n  usb:1-2\n"
            "Failed (1):\n  usb:1-3: failed at [6 of 10] Flashing kernel\n"
            "      fastboot said, for fastboot/fastboot -s usb:1-3 flash kernel "
            "./fastboot_images/r58-kernel:\n";
        const std::size_t at = out.find(summary);
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_TRUE(Has(out.substr(at), "FAILED (remote: ")) << out;

        // One transcript per device, of its own commands.
        for (const char* path : {"usb:1-1", "usb:1-2", "usb:1-3"}) {
            const std::string transcript =
                FileText(folder.Root() / "logs" / (std::string("usb_") + (path + 4) + ".log"));
            EXPECT_TRUE(Has(transcript, std::string("recovery of ") + path)) << transcript;
            EXPECT_TRUE(Has(transcript, std::string("$ fastboot\\fastboot -s ") + path +
                                            " flash kernel .\\fastboot_images\\r58-kernel\n"))
                << transcript;
            EXPECT_EQ(std::string(path) == "usb:1-3", Has(transcript, "verdict: FAILED"))
                << transcript;
        }
    }
}

TEST(CliBenchTest, PicksUpADevicePluggedInWhileAnotherRuns) {
    UserFolderCopy folder("bench-hot-plug");
    const std::string devices =
        std::string("device usb:1-1\n") + kStaysListed + "device usb:2-1\n" + kStaysListed;
    // The second device is plugged in once the first one's first write is under way.
    folder.Scenario(devices + "absent 1000000\n");
    RecordPipe calls(folder.Root() / "fastboot" / "calls.log");
    calls.Open();
    Child cli({kCli[0], "--all", "--wait", kWait});
    ASSERT_TRUE(calls.WaitFor("-s usb:1-1 flash bootloader"));
    folder.ReplaceScenario(devices);
    const Outcome outcome = cli.Finish();
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    const std::string log = calls.Text();
    EXPECT_EQ(CallsOf(log, "usb:1-1"), DeviceCalls("usb:1-1"));
    EXPECT_EQ(CallsOf(log, "usb:2-1"), DeviceCalls("usb:2-1"));
    // It came later: its first write follows the other device's.
    EXPECT_TRUE(InOrder(log, {"-s usb:1-1 flash bootloader", "-s usb:2-1 flash bootloader"}))
        << log;
    EXPECT_TRUE(EndsWith(outcome.output,
                         "Summary: 2 completed, 0 failed.\nCompleted (2):\n  usb:1-1\n  usb:2-1\n"))
        << outcome.output;
}

// Named once as it appears, and in the summary with what to do: the session did not recover
// every device at its ports.
TEST(CliBenchTest, DeviceThisUserMayNotOpenIsNamedOnceAndLeftAlone) {
    UserFolderCopy folder("bench-no-permissions");
    folder.Scenario(std::string("device usb:1-1\nno-permissions\ndevice usb:1-2\n") + kStaysListed);
    const Outcome outcome = RunCli({"--all", "--wait", kWait});
    EXPECT_EQ(outcome.status, 8) << outcome.output;
    const std::string notice = "usb:1-1: A device is listed as \"no permissions\"";
    const std::size_t first = outcome.output.find(notice);
    EXPECT_NE(first, std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find(notice, first + 1), std::string::npos) << outcome.output;
    EXPECT_TRUE(EndsWith(outcome.output,
                         "Summary: 1 completed, 0 failed, 1 not flashed.\nCompleted (1):\n"
                         "  usb:1-2\nNot flashed (1):\n  usb:1-1: listed as \"no permissions\": "
                         "this user may not open it, so not flashed; run tavik-recovery-cli "
                         "--install-udev-rule, plug it in again and recover it\n"))
        << outcome.output;
    EXPECT_EQ(CallsOf(folder.CallLog(), "usb:1-1"), "");
    EXPECT_EQ(CallsOf(folder.CallLog(), "usb:1-2"), DeviceCalls("usb:1-2"));
}

// Left alone while listed otherwise, then taken once in fastboot mode: it was recovered, so the
// summary does not call it left alone.
TEST(CliBenchTest, ADeviceLeftAloneAndThenListedInFastbootModeIsRecoveredAndNotCalledLeftAlone) {
    // usb:2-1's first reboot is held until usb:1-1 has completed, so the bench cannot end first.
    const std::string busy = "device usb:2-1\nhang reboot 0.01\n";
    HeldRun run("bench-alone-then-taken",
                std::string("device usb:1-1\nstate unauthorized\n") + kStaysListed + busy);
    Child cli({kCli[0], "--all", "--wait", kWait});
    ASSERT_TRUE(cli.ReadUntil("usb:1-1: a Tavik QM listed as \"unauthorized\"")) << cli.Output();
    run.folder.ReplaceScenario(std::string("device usb:1-1\n") + kStaysListed + busy);
    ASSERT_TRUE(cli.ReadUntil("usb:1-1: Completed.")) << cli.Output();
    run.holds.Open();
    const Outcome outcome = cli.Finish();
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(EndsWith(outcome.output,
                         "Summary: 2 completed, 0 failed.\nCompleted (2):\n  usb:2-1\n  usb:1-1\n"))
        << outcome.output;
    EXPECT_EQ(CallsOf(run.folder.CallLog(), "usb:1-1"), DeviceCalls("usb:1-1"));
}

TEST(CliBenchTest, WaitRunsOutWhenNoDeviceAppears) {
    UserFolderCopy folder("bench-none");
    folder.Scenario("device usb:1-1\nabsent 1000000\n");
    const Outcome outcome = RunCli({"--all", "--wait", "1"});
    EXPECT_EQ(outcome.status, 3);
    // The demo folder's images are checked once, before the bench looks for devices.
    EXPECT_EQ(outcome.output,
              "Checking the images...\nNo Tavik QM in fastboot mode appeared within 1 second.\n");
}

// Neither the folder nor the system has a fastboot: said once, not a silent wait.
TEST(CliBenchTest, NoFastbootAnywhereIsSaidOnceWhileTheBenchWaits) {
    UserFolderCopy folder("bench-no-fastboot");
    std::filesystem::remove(folder.Fastboot());
    const std::filesystem::path emptyPath = folder.Root() / "empty-path";
    std::filesystem::create_directory(emptyPath);
    const Outcome outcome = testing_support::RunChild(
        {"/usr/bin/env", "PATH=" + emptyPath.string(), kCli[0], "--all", "--wait", "2"});
    EXPECT_EQ(outcome.status, 3) << outcome.output;
    const std::string notice = "No fastboot was found: this folder has no fastboot/fastboot";
    const std::size_t first = outcome.output.find(notice);
    ASSERT_NE(first, std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find(notice, first + 1), std::string::npos) << outcome.output;
}

TEST(CliBenchTest, CtrlCLetsEachWriteEndAndSaysWhereEachDeviceWasLeft) {
    StalledRun run("bench-interrupt",
                   "device usb:1-1\nhang kernel 0.01\ndevice usb:1-2\nhang system 0.01\n");
    Child cli({kCli[0], "--all", "--log", "logs"}, kTerminalJob);
    ASSERT_TRUE(run.calls.WaitFor("-s usb:1-1 flash kernel"));
    ASSERT_TRUE(CtrlCAfter(cli, run.calls, "-s usb:1-2 flash system"));
    ASSERT_TRUE(cli.ReadUntil("Stopping after the fastboot commands under way")) << cli.Output();
    // Both writes are still held at their ends: nothing can be reported yet.
    EXPECT_FALSE(Has(cli.Output(), "Interrupted")) << cli.Output();

    run.holds.Open();
    const Outcome outcome = cli.Finish();
    EXPECT_TRUE(cli.WaitForLeftovers()) << "what the runner left running did not end";
    EXPECT_EQ(outcome.status, 130);
    EXPECT_TRUE(EndsWith(
        outcome.output,
        "Interrupted. Where each device was left:\nStopped by Ctrl-C (2):\n"
        "  usb:1-1: Interrupted after [6 of 10] Flashing kernel, which did not finish. The "
        "device was left in fastboot mode; run the recovery again.\n"
        "  usb:1-2: Interrupted after [8 of 10] Flashing system, which did not finish. The "
        "device was left in fastboot mode; run the recovery again.\n"))
        << outcome.output;
    // Neither hold was cut short, and nothing was sent after them.
    EXPECT_TRUE(Has(run.holds.Text(), "kernel ") && Has(run.holds.Text(), "system "))
        << run.holds.Text();
    const std::string log = run.calls.Text();
    EXPECT_EQ(CallsOf(log, "usb:1-1"), DeviceCalls("usb:1-1", "flash kernel"));
    EXPECT_EQ(CallsOf(log, "usb:1-2"), DeviceCalls("usb:1-2", "flash system"));
    // Each transcript is complete up to its interrupted write and says where it was left.
    const std::string transcript = FileText(run.folder.Root() / "logs" / "usb_1-1.log");
    EXPECT_TRUE(Has(transcript, "$ fastboot\\fastboot -s usb:1-1 flash kernel")) << transcript;
    EXPECT_TRUE(Has(transcript, "verdict: FAILED\n")) << transcript;
    EXPECT_TRUE(EndsWith(transcript,
                         " Interrupted after [6 of 10] Flashing kernel, which did not "
                         "finish. The device was left in fastboot mode; run the "
                         "recovery again.\n"))
        << transcript;
}

}  // namespace
