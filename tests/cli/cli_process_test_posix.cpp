// tavik-recovery-cli as a user starts it, in a copy of the user folder with the simulator.
// Ctrl-C comes as a terminal sends it: to the runner's whole process group.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/cli_calls_posix.h"
#include "tests/cli/record_pipe_posix.h"
#include "tests/cli/stalled_run_posix.h"
#include "tests/cli/user_folder_copy.h"
#include "tests/support/child_process_posix.h"
#include "tests/support/wait_until.h"

namespace {

using testing_support::Child;
using testing_support::ChildOptions;
using testing_support::CtrlCAfter;
using testing_support::RecordPipe;
using testing_support::StalledRun;
using testing_support::UserFolderCopy;

using Outcome = testing_support::ChildOutcome;
using testing_support::EndsWith;
using testing_support::kAllCalls;
using testing_support::kCli;
using testing_support::kPollCall;
using testing_support::kTerminalJob;
using testing_support::RunCli;

// Starts the real command-line runner as a child process and judges it by three things: its exit
// status, the text it printed and the log of fastboot calls the simulator kept. Each test first
// makes its own copy of the user folder and usually writes a scenario telling the simulated
// fastboot how to behave, and only then starts the runner. The Ctrl-C tests need a set moment, so
// they wait for a given call to be logged before they send the signal, and they hold fastboot on a
// pipe that the test opens when it chooses. The constants below are prefixes of the full call log,
// for runs that stop part way.
const std::string kKernelCall = "fastboot/fastboot flash kernel ./fastboot_images/r58-kernel\n";
// Adding the size of the searched line keeps that line in the prefix. The full log must contain
// it: a failed find gives npos, which wraps on the addition and leaves a wrong, short prefix
// without any error.
const std::string kCallsThroughKernel =
    kAllCalls.substr(0, kAllCalls.find(kKernelCall) + kKernelCall.size());
const std::string kRebootCall = "fastboot/fastboot reboot\n";
// A recovery reboots twice and find stops at the first, so this prefix ends with the reboot after
// step 1, not with the final one.
const std::string kCallsThroughReboot =
    kAllCalls.substr(0, kAllCalls.find(kRebootCall) + kRebootCall.size());

// The closing newline matters: ReadUntil with this text returns only once the whole line is out,
// and the expected endings below append the next message straight after it.
const char* const kStopping =
    "Stopping after the current fastboot command; press Ctrl-C again to end it and leave at "
    "once.\n";

// What the log holds after head: true when it is device polls only.
bool OnlyPollsAfter(const std::string& log, const std::string& head) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (log.rfind(head, 0) != 0) return false;
    // Moves on by one whole poll line at a time. A cut-off last line fails, because compare then
    // sees fewer characters than a poll has; a log that ends right after head passes with no polls
    // at all.
    for (std::size_t at = head.size(); at < log.size(); at += kPollCall.size()) {
        if (log.compare(at, kPollCall.size(), kPollCall) != 0) return false;
    }
    return true;
}

TEST(CliProcessTest, RecoversTheSimulatedDevice) {
    // The simulator can word its output in two ways, and the runner has to read success from both.
    // Each style gets a folder of its own name.
    for (const char* style : {"new", "old"}) {
        UserFolderCopy folder(std::string("success-") + style);
        folder.Scenario(std::string("style ") + style + "\n");
        const Outcome outcome = RunCli({});
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        // The demo folder's images are checked against its manifest first.
        EXPECT_EQ(outcome.output.rfind("Checking the images...\n"
                                       "Please connect a Tavik QM in fastboot mode.\nConnected\n"
                                       "[1 of 10] Resizing partition... Finished.\n",
                                       0),
                  0u)
            << outcome.output;
        EXPECT_TRUE(EndsWith(outcome.output, "\nReboot device.\nCompleted.\n")) << outcome.output;
        // The device misses one listing after the first reboot, so the second wait polls twice.
        EXPECT_EQ(folder.CallLog(), kAllCalls) << style;
    }
}

// The run goes on logging up to step 10 after the refusal and reports the error only then, while
// the call log shows that nothing was sent to fastboot after the refused tzsw write.
TEST(CliProcessTest, RefusedWriteFailsTheRunWithoutTheFinalReboot) {
    // Below the log: the refused command as it was run here, and fastboot's last lines for it.
    const std::pair<const char*, const char*> styles[] = {
        {"new",
         "  Writing 'tzsw'                                     FAILED (remote: 'partition write "
         "failed')\n  fastboot: error: Command failed\n"},
        {"old",
         "  writing 'tzsw'...\n  FAILED (remote: partition write failed)\n  finished. total "
         "time: "},
    };
    for (const auto& [style, tail] : styles) {
        UserFolderCopy folder(std::string("refused-") + style);
        folder.Scenario(std::string("style ") + style + "\nfail tzsw\n");
        const Outcome outcome = RunCli({});
        EXPECT_EQ(outcome.status, 1);
        const std::string head =
            "\n[10 of 10] Erasing FAT... Finished.\nError : Flashing failed.\n"
            "fastboot said, for fastboot/fastboot flash tzsw ./fastboot_images/bl/tzsw.bin:\n";
        const std::size_t at = outcome.output.find(head);
        // Must stop the test here: the search below starts at at + head.size(), which would wrap
        // to a meaningless offset if at were npos.
        ASSERT_NE(at, std::string::npos) << outcome.output;
        // Searched for rather than compared with the end, since the old style closes with a total
        // time that differs from run to run.
        EXPECT_NE(outcome.output.find(tail, at + head.size()), std::string::npos) << outcome.output;
        const std::string calls = folder.CallLog();
        // The image name is part of the search because step 1 also flashes the bootloader
        // partition, from another file. The expected log therefore ends with the tzsw write.
        EXPECT_EQ(calls, kAllCalls.substr(0, kAllCalls.find("fastboot/fastboot flash bootloader ./"
                                                            "fastboot_images/u-boot.bin")));
    }
}

TEST(CliProcessTest, WaitRunsOutWhenNoDeviceAppears) {
    UserFolderCopy folder("no-device");
    folder.Scenario("devices none\n");
    const Outcome outcome = RunCli({"--wait", "1"});
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.output,
              "Checking the images...\n"
              "Please connect a Tavik QM in fastboot mode.\n"
              "No Tavik QM in fastboot mode appeared within 1 second.\n");
}

TEST(CliProcessTest, WaitAlsoRunsOutWhenTheDeviceDoesNotComeBackAfterItsReboot) {
    UserFolderCopy folder("not-back");
    folder.Scenario("reboot-absent 1000000\n");
    // The limit applies to each wait separately: the first one finds the device at once, and the
    // second, after the reboot, uses up its second.
    const Outcome outcome = RunCli({"--wait", "1"});
    EXPECT_EQ(outcome.status, 3);
    EXPECT_TRUE(EndsWith(outcome.output,
                         "\n[1 of 10] Resizing partition... Finished.\nReboot device.\n"
                         "The device did not come back in fastboot mode within 1 second of its "
                         "reboot. Put it into fastboot mode again and run the recovery again.\n"))
        << outcome.output;
    // How many polls fit into one second depends on the machine, so only their kind is checked,
    // not their number.
    EXPECT_TRUE(OnlyPollsAfter(folder.CallLog(), kCallsThroughReboot)) << folder.CallLog();
}

TEST(CliProcessTest, CheckNamesAMissingImageAndFlashesNothing) {
    UserFolderCopy folder("check");
    // The relative path works because the folder copy is the current directory while the test
    // runs.
    std::filesystem::remove("fastboot_images/r58-system.img");
    const Outcome outcome = RunCli({"--check"});
    EXPECT_EQ(outcome.status, 4);
    EXPECT_EQ(outcome.output,
              "image missing: fastboot_images/r58-system.img\n"
              "1 problem found; nothing was flashed.\n");
    // An empty log shows that --check did not even poll for a device.
    EXPECT_EQ(folder.CallLog(), "");
}

TEST(CliProcessTest, CheckNamesEachProblemOfAFastbootThatCannotStart) {
    UserFolderCopy folder("check-script");
    std::filesystem::remove(folder.Fastboot());
    std::ofstream(folder.Fastboot()) << "#!/no/such/shell\n";
    // Replaces the whole mode, leaving read permission only. The missing x gives the first
    // problem, and the file can still be read, so its #! line can give the second.
    std::filesystem::permissions(folder.Fastboot(), std::filesystem::perms::owner_read);
    const Outcome outcome = RunCli({"--check"});
    EXPECT_EQ(outcome.status, 4);
    // One problem must not hide the next: both faults of fastboot are listed, the images are still
    // checked, and the total counts the two.
    EXPECT_EQ(outcome.output,
              "fastboot cannot be started: fastboot/fastboot may not be executed (no x "
              "permission)\n"
              "fastboot cannot be started: fastboot/fastboot is a script whose #! line names no "
              "program that can be started\n"
              "images verified: all nine match fastboot_images/SHA256SUMS\n"
              "2 problems found; nothing was flashed.\n");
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

TEST(CliProcessTest, CtrlCLetsTheWriteUnderWayEndAndSendsNothingMore) {
    // The hold is short, but it cannot complete until run.holds is opened. The test thus decides
    // when the write ends and does not race a timer.
    StalledRun run("interrupt-write", "hang kernel 0.01\n");
    Child cli(kCli, kTerminalJob);
    ASSERT_TRUE(CtrlCAfter(cli, run.calls, kKernelCall));
    ASSERT_TRUE(cli.ReadUntil(kStopping)) << cli.Output();
    // The write is still held at its end: nothing can be reported yet.
    EXPECT_EQ(cli.Output().find("Interrupted"), std::string::npos) << cli.Output();

    // Opened only after the check above; any earlier, the write could end and the runner could
    // rightly print its ending before the check.
    run.holds.Open();
    const Outcome outcome = cli.Finish();
    EXPECT_TRUE(cli.WaitForLeftovers()) << "what the runner left running did not end";
    // 130 is 128 + 2, the shell's usual status for a program ended by SIGINT, whose number is 2.
    EXPECT_EQ(outcome.status, 130);
    EXPECT_TRUE(EndsWith(outcome.output,
                         "\n[6 of 10] Flashing kernel.\n" + std::string(kStopping) +
                             "Interrupted after [6 of 10] Flashing kernel, which did not finish. "
                             "The device was left in fastboot mode; run the recovery again.\n"))
        << outcome.output;
    // The Ctrl-C did not reach fastboot: its hold ran to its end.
    EXPECT_EQ(run.holds.Text().rfind("kernel ", 0), 0u) << run.holds.Text();
    EXPECT_EQ(run.calls.Text(), kCallsThroughKernel);
}

TEST(CliProcessTest, SecondCtrlCEndsTheWriteAndLeavesAtOnce) {
    StalledRun run("interrupt-twice", "hang kernel 0.01\n");
    Child cli(kCli, kTerminalJob);
    ASSERT_TRUE(CtrlCAfter(cli, run.calls, kKernelCall));
    ASSERT_TRUE(cli.ReadUntil(kStopping)) << cli.Output();
    // The command before the kernel's closed its output before its exit, which may still be
    // under way.
    std::vector<pid_t> commands;
    // The lambda also stores the list it counted, so commands[0] is the process id of the held
    // write, needed once the runner has gone.
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return (commands = testing_support::LiveChildrenOf(cli.Pid())).size() == 1; },
        "the held kernel write to be the runner's only command"))
        << commands.size() << " commands run";

    cli.SignalGroup(SIGINT);
    const Outcome outcome = cli.Finish();
    EXPECT_EQ(outcome.status, 130);
    EXPECT_TRUE(EndsWith(outcome.output,
                         std::string(kStopping) +
                             "Interrupted again: [6 of 10] Flashing kernel was cut short. The "
                             "device was left in fastboot mode; run the recovery again.\n"))
        << outcome.output;
    // A command still running would now end its hold and exit on its own.
    run.holds.Open();
    int status = 0;
    pid_t reaped = 0;
    // With WNOHANG, 0 means the command still runs, so the wait goes on. Its process id means it
    // was collected here, and -1 means there is no such child to collect; both end the wait.
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return (reaped = waitpid(commands[0], &status, WNOHANG)) != 0; },
        "the held fastboot command to end"));
    if (reaped == commands[0]) {
        // Tells a command killed by a signal from one that reached its own exit once the hold was
        // opened.
        EXPECT_TRUE(WIFSIGNALED(status)) << "fastboot was not ended";
    } else {
        EXPECT_EQ(errno, ECHILD) << "the runner collected it: it had ended";
    }
    EXPECT_TRUE(cli.WaitForLeftovers()) << "what the runner left running did not end";
    // A finished hold leaves a record, as in the test above; none here means the write was cut off
    // before its end.
    EXPECT_EQ(run.holds.Text(), "");
    EXPECT_EQ(run.calls.Text(), kCallsThroughKernel);
}

TEST(CliProcessTest, CtrlCDuringTheFirstWaitLeavesAtOnce) {
    StalledRun run("interrupt-wait", "hang devices 0.01\n");
    Child cli(kCli, kTerminalJob);
    ASSERT_TRUE(CtrlCAfter(cli, run.calls, kPollCall));
    // The poll under way is held: a runner that waited for it would never end.
    const Outcome outcome = cli.Finish();
    EXPECT_EQ(outcome.status, 130);
    EXPECT_EQ(outcome.output,
              "Checking the images...\n"
              "Please connect a Tavik QM in fastboot mode.\n"
              "Interrupted before anything was written to the device.\n");
    // Opened after the runner has left, so its exit cannot be owed to the poll ending by itself.
    run.holds.Open();
    EXPECT_TRUE(cli.WaitForLeftovers()) << "what the runner left running did not end";
    EXPECT_EQ(run.holds.Text(), "") << "the poll was not ended";
    EXPECT_EQ(run.calls.Text(), kPollCall);
}

TEST(CliProcessTest, CtrlCWhileTheDeviceRebootsLeavesAtOnce) {
    UserFolderCopy folder("interrupt-reboot");
    folder.Scenario("reboot-absent 1000000\n");
    RecordPipe calls(folder.Root() / "fastboot" / "calls.log");
    // Opened before the runner starts, since nothing is to be stalled here; the pipe only lets the
    // test see each call as it comes.
    calls.Open();
    Child cli(kCli, kTerminalJob);
    // Waiting for the reboot with a poll right behind it puts the Ctrl-C in the second wait. A
    // poll alone would already match during the first.
    ASSERT_TRUE(CtrlCAfter(cli, calls, kRebootCall + kPollCall));
    const Outcome outcome = cli.Finish();
    EXPECT_TRUE(cli.WaitForLeftovers()) << "what the runner left running did not end";
    EXPECT_EQ(outcome.status, 130);
    EXPECT_TRUE(EndsWith(outcome.output,
                         "\nReboot device.\nInterrupted after [1 of 10] Resizing partition, which "
                         "finished, and the reboot that followed it. The device is rebooting; put "
                         "it into fastboot mode again and run the recovery again.\n"))
        << outcome.output;
    EXPECT_TRUE(OnlyPollsAfter(calls.Text(), kCallsThroughReboot)) << calls.Text();
}

// Stands in front of the simulator: a call that lacks a standard descriptor fails.
const char* const kDescriptorGuard =
    "#!/bin/bash\n"
    "for fd in 0 1 2; do [ -e /proc/self/fd/$fd ] || exit 9; done\n"
    "exec -a \"$0\" \"${0%/*}/simulator\" \"$@\"\n";

// The parameter is the descriptor the runner starts without. POSIX gives a newly opened file the
// lowest free number, so one of the runner's own files or pipes can land on 0, 1 or 2, and its
// fastboot children must still get all three.
class CliClosedStreamTest : public ::testing::TestWithParam<int> {};

TEST_P(CliClosedStreamTest, RunStartedWithoutItCompletes) {
    const int fd = GetParam();
    UserFolderCopy folder("closed-" + std::to_string(fd));
    // The guard takes fastboot's place and hands over to the renamed simulator under its own name,
    // so the logged calls still read as fastboot/fastboot.
    std::filesystem::rename(folder.Fastboot(), folder.Root() / "fastboot" / "simulator");
    std::ofstream(folder.Fastboot()) << kDescriptorGuard;
    // Adds to the mode instead of replacing it, because bash must also be able to read the script.
    std::filesystem::permissions(folder.Fastboot(), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    // Without the device in sight the run would poll until the child's limit ends it.
    const Outcome outcome = RunCli({}, {.ownGroup = false, .closed = {fd}});
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(folder.CallLog(), kAllCalls);
    // With descriptor 1 closed, the runner's standard output cannot reach the test, so the exit
    // status and the call log have to show that run complete.
    if (fd != 1) {
        EXPECT_TRUE(EndsWith(outcome.output, "\nCompleted.\n")) << outcome.output;
    }
}

INSTANTIATE_TEST_SUITE_P(StandardDescriptors, CliClosedStreamTest, ::testing::Values(0, 1, 2));

}  // namespace
