// The service bench (--all) at a real bench, as a technician meets it in the first hour: devices
// that come back after their run or are plugged in too soon, transcripts that cannot be opened
// or written, Ctrl-C at odd moments, a fastboot that stalls, a wait that runs out with a
// listing under way, devices coming and going, listings in other modes, two benches at once;
// and the single run where it shares the fault.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_calls_posix.h"
#include "tests/cli/stalled_run_posix.h"
#include "tests/cli/user_folder_copy.h"
#include "tests/support/child_process_posix.h"
#include "tests/support/file_text.h"
#include "tests/support/wait_until.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Child;
using testing_support::EndsWith;
using testing_support::FileText;
using testing_support::HeldRun;
using testing_support::kAllCalls;
using testing_support::kCli;
using testing_support::kTerminalJob;
using testing_support::ProcessEntries;
using testing_support::RunChild;
using testing_support::RunCli;
using testing_support::StalledRun;
using testing_support::UserFolderCopy;
using testing_support::WaitUntil;
using Outcome = testing_support::ChildOutcome;

// A bench that should end by itself is cut off after this, and the test fails on what it did.
const char* const kLimit = "120";

Outcome RunBench(std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/timeout", "-s", "KILL", kLimit, kCli[0]});
    return RunChild(args);
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// True while pid runs: neither gone nor a zombie, whose counts would pass for let go.
bool Running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t state = text.rfind(") ");
    return state != std::string::npos && text[state + 2] != 'Z';
}

// pid's arguments, joined by spaces.
std::string CommandLine(pid_t pid) {
    std::string line = FileText("/proc/" + std::to_string(pid) + "/cmdline");
    std::replace(line.begin(), line.end(), '\0', ' ');
    return line;
}

// What pid's open files are.
std::vector<std::string> OpenFiles(pid_t pid) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        files.push_back(fs::read_symlink(entry.path(), error).string());
    }
    return files;
}

// ---- fault 1: the rule for a device that comes back -----------------------------------

// What the summary says of a device in fastboot mode again within 10 s of a completed run.
const char* const kBackEnding =
    "in fastboot mode again within 10 seconds of the completed run, so not flashed: the "
    "completed device back (its system did not start), or another one plugged in too soon; "
    "unplug it and plug it in again 10 seconds later to have it recovered";
const char* const kBackLine =
    "A device is in fastboot mode again within 10 seconds of the completed run: not flashed.";

struct ComeBackCase {
    const char* name;
    const char* scenario;  // of the one device at usb:1-1
    int runs;              // whole recoveries it gets
    bool back;             // it is in fastboot mode again after its last run, not flashed
    const char* settled;   // its line after which the case has nothing more to wait for
    int times;             // and how often that line comes by then
};

class CliBenchComeBackTest : public ::testing::TestWithParam<ComeBackCase> {};

TEST_P(CliBenchComeBackTest, ADeviceIsRecoveredOncePerPlugIn) {
    const ComeBackCase& c = GetParam();
    // usb:2-1's first reboot is held until usb:1-1 has settled: the bench has a run under way
    // until then, so its wait cannot run out first, however slowly its listings come.
    HeldRun run(
        std::string("bench-come-back-") + c.name,
        std::string("device usb:1-1\n") + c.scenario + "device usb:2-1\nhang reboot 0.01\n");
    Child cli({kCli[0], "--all", "--wait", "2"});
    // Each wait in its own limit: the next device's comes a quarter of a minute after the run.
    ASSERT_TRUE(cli.ReadUntil("usb:1-1: Completed.")) << cli.Output();
    ASSERT_TRUE(cli.ReadUntil(std::string("usb:1-1: ") + c.settled, c.times)) << cli.Output();
    run.holds.Open();
    const Outcome outcome = cli.Finish();
    // A device left unflashed at a port is the session's to tell, in its status too.
    EXPECT_EQ(outcome.status, c.back ? 8 : 0) << outcome.output;
    EXPECT_EQ(Count(run.folder.CallLog(), "-s usb:1-1 flash fwbl1"), c.runs) << outcome.output;
    EXPECT_EQ(Count(run.folder.CallLog(), "-s usb:1-1 erase fat"), c.runs) << outcome.output;
    // usb:2-1 completes too: reboots are not judged. It was taken with usb:1-1's first device.
    std::string completed = "  usb:1-1\n  usb:2-1\n";
    for (int run = 1; run < c.runs; ++run) completed += "  usb:1-1\n";
    EXPECT_TRUE(
        EndsWith(outcome.output,
                 "Summary: " + std::to_string(c.runs + 1) + " completed, 0 failed" +
                     (c.back ? ", 1 not flashed." : ".") + "\nCompleted (" +
                     std::to_string(c.runs + 1) + "):\n" + completed +
                     (c.back ? std::string("Not flashed (1):\n  usb:1-1: ") + kBackEnding + "\n"
                             : std::string())))
        << outcome.output;
}

INSTANTIATE_TEST_SUITE_P(
    Rule, CliBenchComeBackTest,
    ::testing::Values(
        // Its system does not start: back in fastboot mode three listings after its reboot.
        ComeBackCase{"system_does_not_start", "reboot-absent 3\n", 1, true, kBackLine, 1},
        // As the untouched demo folder: one listing, however the listings fall about the
        // reboot.
        ComeBackCase{"back_at_once", "", 1, true, kBackLine, 1},
        // Listed again at once: it never left, so it is the device that completed.
        ComeBackCase{"never_left", "reboot-absent 0\n", 1, false, "Completed.", 1},
        ComeBackCase{"system_starts", "stay-away\n", 1, false, "Completed.", 1},
        // Taken away; the next device in the port is plugged in 15 s later: its port is free
        // by then even when the bench notes the first run's end seconds late.
        ComeBackCase{"next_device_in_the_port", "stay-away\nreplug 15 1\n", 2, false, "Connected",
                     2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- fault 2: every device in the verdict ---------------------------------------------

class CliBenchNoTranscriptTest : public ::testing::TestWithParam<bool> {};

TEST_P(CliBenchNoTranscriptTest, ADeviceWhoseTranscriptCannotBeOpenedIsNotRecoveredAndSaysSo) {
    const bool both = GetParam();
    UserFolderCopy folder(both ? "bench-no-transcripts" : "bench-no-transcript");
    folder.Scenario("device usb:1-1\nreboot-absent 0\ndevice usb:1-2\nreboot-absent 0\n");
    // A folder where the transcript belongs: it cannot be opened, whoever runs the test.
    const auto blocked = [&](const std::string& path) { return both || path == "usb:1-2"; };
    std::string summary = both ? "Summary: 0 completed, 2 failed.\nFailed (2):\n"
                               : "Summary: 1 completed, 1 failed.\nCompleted (1):\n  usb:1-1\n"
                                 "Failed (1):\n";
    for (const std::string path : {"usb:1-1", "usb:1-2"}) {
        if (!blocked(path)) continue;
        const fs::path file = folder.Root() / "logs" / ("usb_" + path.substr(4) + ".log");
        fs::create_directories(file);
        summary += "  " + path + ": not recovered: cannot write the transcript to '" +
                   file.string() + "': it is a folder; nothing was flashed\n";
    }
    const Outcome outcome = RunBench({"--all", "--wait", "1", "--log", "logs"});
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_TRUE(EndsWith(outcome.output, summary)) << outcome.output;
    for (const std::string path : {"usb:1-1", "usb:1-2"}) {
        EXPECT_EQ(Has(folder.CallLog(), "-s " + path + " "), !blocked(path)) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Verdict, CliBenchNoTranscriptTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Both" : "One"; });

// ---- fault 3: a transcript that cannot be written ------------------------------------

// usb:1-1's, in logs/.
std::string FirstTranscript(const UserFolderCopy& folder) {
    return (folder.Root() / "logs" / "usb_1-1.log").string();
}

// The bench with its transcripts in logs/, where every write to usb:1-1's fails as on a full
// disk.
Outcome RunBenchOnAFullDisk(const UserFolderCopy& folder) {
    fs::create_directories(folder.Root() / "logs");
    fs::create_symlink("/dev/full", FirstTranscript(folder));
    return RunBench({"--all", "--wait", "1", "--log", "logs"});
}

const char* const kNoTmpfs = "no mount namespace to be had here (unshare -rm fails), so no tmpfs";

bool MountNamespaceToBeHad() {
    return RunChild({"/usr/bin/unshare", "-rm", "/bin/true"}).status == 0;
}

// Runs command in a mount namespace of its own, with the copy's logs/ a tmpfs of size;
// command's $0 is the runner.
Outcome RunOnTmpfsLogs(const UserFolderCopy& folder, const std::string& size,
                       const std::string& command) {
    fs::create_directories(folder.Root() / "logs");
    return RunChild({"/usr/bin/unshare", "-rm", "/bin/sh", "-c",
                     "mount -t tmpfs -o size=" + size + " tmpfs logs && exec " + command, kCli[0]});
}

TEST(CliBenchFaultsTest, AFullDiskIsToldAtOnceInTheSummaryAndInTheStatus) {
    UserFolderCopy folder("bench-full-disk");
    folder.Scenario("device usb:1-1\nreboot-absent 0\ndevice usb:1-2\nreboot-absent 0\n");
    const Outcome outcome = RunBenchOnAFullDisk(folder);
    EXPECT_EQ(outcome.status, 6) << outcome.output;
    const std::string told =
        "usb:1-1: the transcript '" + FirstTranscript(folder) +
        "' could not be written (No space left on device); the run goes on, and its transcript "
        "is incomplete.\n";
    const std::size_t at = outcome.output.find(told);
    ASSERT_NE(at, std::string::npos) << outcome.output;
    // At once: before its run shows anything.
    EXPECT_LT(at, outcome.output.find("usb:1-1: Connected")) << outcome.output;
    EXPECT_TRUE(EndsWith(outcome.output,
                         "Summary: 2 completed, 0 failed. 1 transcript is incomplete.\n"
                         "Completed (2):\n  usb:1-1\n      the transcript '" +
                             FirstTranscript(folder) +
                             "' could not be written (No space left on device), so it is "
                             "incomplete\n  usb:1-2\n"))
        << outcome.output;
    // The device matters more than the log: both were recovered whole.
    EXPECT_EQ(Count(folder.CallLog(), " erase fat"), 2);
}

// The summary gives a failed device fastboot's last lines; the note on its transcript follows
// them on a line of its own.
TEST(CliBenchFaultsTest, AFailedDevicesTranscriptNoteStandsBelowFastbootsLastLines) {
    UserFolderCopy folder("bench-full-disk-failed");
    folder.Scenario("device usb:1-1\nfail kernel\n");
    const Outcome outcome = RunBenchOnAFullDisk(folder);
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_TRUE(Has(outcome.output,
                    "Summary: 0 completed, 1 failed. 1 transcript is incomplete.\n"
                    "Failed (1):\n  usb:1-1: failed at [6 of 10] Flashing kernel\n"
                    "      fastboot said, for fastboot/fastboot -s usb:1-1 flash kernel "
                    "./fastboot_images/r58-kernel:\n        Sending 'kernel' "))
        << outcome.output;
    EXPECT_TRUE(EndsWith(outcome.output,
                         "        fastboot: error: Command failed\n"
                         "      the transcript '" +
                             FirstTranscript(folder) +
                             "' could not be written (No space left on device), so it is "
                             "incomplete\n"))
        << outcome.output;
}

TEST(CliBenchFaultsTest, ASmallTmpfsFillsUpMidRunAndEveryDeviceStillCompletes) {
    if (!MountNamespaceToBeHad()) GTEST_SKIP() << kNoTmpfs;
    UserFolderCopy folder("bench-tmpfs");
    folder.Scenario("device usb:1-1\nreboot-absent 0\ndevice usb:1-2\nreboot-absent 0\n");
    // 8 KiB: each transcript's first page fits, the rest does not.
    const Outcome outcome =
        RunOnTmpfsLogs(folder, "8k", "timeout -s KILL 120 \"$0\" --all --wait 1 --log logs");
    EXPECT_EQ(outcome.status, 6) << outcome.output;
    EXPECT_TRUE(
        Has(outcome.output, "Summary: 2 completed, 0 failed. 2 transcripts are incomplete."))
        << outcome.output;
    EXPECT_EQ(Count(outcome.output, "(No space left on device); the run goes on"), 2)
        << outcome.output;
    EXPECT_EQ(Count(folder.CallLog(), " erase fat"), 2);
}

TEST(CliBenchFaultsTest, SingleRunTellsAFullDiskAndSaysSoInItsStatus) {
    UserFolderCopy folder("single-full-disk");
    const Outcome outcome = RunCli({"--log", "/dev/full"});
    EXPECT_EQ(outcome.status, 6) << outcome.output;
    EXPECT_TRUE(Has(outcome.output,
                    "tavik-recovery-cli: the transcript '/dev/full' could not be written (No "
                    "space left on device); the run goes on, and the transcript is incomplete\n"))
        << outcome.output;
    EXPECT_TRUE(EndsWith(outcome.output,
                         "Completed.\nThe transcript is incomplete: the transcript '/dev/full' "
                         "could not be written (No space left on device).\n"))
        << outcome.output;
}

// On a terminal the step under way is drawn in place: the runner's word on the full disk takes
// a line of its own, not the end of that step's line.
TEST(CliBenchFaultsTest, SingleRunOnATerminalTellsAFullDiskOnALineOfItsOwn) {
    if (!MountNamespaceToBeHad()) GTEST_SKIP() << kNoTmpfs;
    UserFolderCopy folder("single-tmpfs-terminal");
    // 4 KiB: the transcript's first page fits, the run's whole transcript does not.
    const Outcome outcome = RunOnTmpfsLogs(
        folder, "4k", "script -qfec \"timeout -s KILL 120 $0 --log logs/run.log\" /dev/null");
    EXPECT_EQ(outcome.status, 6) << outcome.output;
    const std::size_t at = outcome.output.find("tavik-recovery-cli: the transcript ");
    ASSERT_NE(at, std::string::npos) << outcome.output;
    const std::string before = outcome.output.substr(0, at);
    // After a line end, or after the line being worked on was taken away.
    EXPECT_TRUE(EndsWith(before, "\n") || EndsWith(before, "\r\x1b[K"))
        << before.substr(before.size() > 80 ? before.size() - 80 : 0);
}

// ---- fault 4: Ctrl-C right after a device completed -----------------------------------

TEST(CliBenchFaultsTest, CtrlCDuringTheFinalRebootReportsTheDeviceCompleted) {
    UserFolderCopy folder("bench-ctrl-c-completed");
    folder.Scenario("device usb:1-1\nhang reboot 2\n");
    Child cli({kCli[0], "--all", "--log", "logs"}, kTerminalJob);
    const fs::path transcript = folder.Root() / "logs" / "usb_1-1.log";
    ASSERT_TRUE(WaitUntil([&] { return Count(FileText(transcript), "-s usb:1-1 reboot\n") == 2; },
                          "the final reboot to be sent"));
    cli.SignalGroup(SIGINT);
    const Outcome outcome = cli.Finish();
    EXPECT_EQ(outcome.status, 130) << outcome.output;
    EXPECT_TRUE(EndsWith(outcome.output,
                         "Interrupted. Where each device was left:\nCompleted (1):\n"
                         "  usb:1-1\n"))
        << outcome.output;
    EXPECT_TRUE(EndsWith(FileText(transcript), " Completed.\n")) << FileText(transcript);
}

// ---- fault 5: a fastboot that does not answer ------------------------------------------

class CliBenchStalledListingTest : public ::testing::TestWithParam<bool> {};

TEST_P(CliBenchStalledListingTest, CtrlCAndWaitDoNotWaitForIt) {
    const bool ctrlC = GetParam();
    // Until this test opens the holds, the listing's hold cannot end.
    StalledRun run(ctrlC ? "bench-stall-ctrl-c" : "bench-stall-wait",
                   "device usb:1-1\nabsent 1000000\nhang devices 0.01\n");
    std::vector<std::string> args = {kCli[0], "--all"};
    if (!ctrlC) args.insert(args.end(), {"--wait", "1"});
    Child cli(args, kTerminalJob);
    ASSERT_TRUE(run.calls.WaitFor("devices -l"));
    if (ctrlC) cli.SignalGroup(SIGINT);
    const Outcome outcome = cli.Finish();
    EXPECT_EQ(outcome.status, ctrlC ? 130 : 3) << outcome.output;
    // The runner left with the listing held, and ended it: it writes no record now.
    run.holds.Open();
    EXPECT_TRUE(cli.WaitForLeftovers()) << "what the runner left running did not end";
    EXPECT_EQ(run.holds.Text(), "") << "the listing was not ended";
}

INSTANTIATE_TEST_SUITE_P(Stall, CliBenchStalledListingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "CtrlC" : "Wait"; });

// ---- fault 6: everything let go --------------------------------------------------------

TEST(CliBenchFaultsTest, ThreadsAndOpenFilesGoBackToTheirCountOnceDevicesLeave) {
    // usb:1-3's write is held until the end, so the bench is busy, and does not end, until this
    // test has seen the other two runs let go. Those two are plugged in once the counts are
    // taken: one boots its system, one never comes back.
    const std::string held = "device usb:1-3\nhang kernel 0.01\n";
    const std::string leaving =
        "device usb:1-1\nstay-away\ndevice usb:1-2\nreboot-absent 1000000\n";
    HeldRun run("bench-let-go",
                "device usb:1-1\nabsent 1000000\ndevice usb:1-2\nabsent 1000000\n" + held);
    Child cli({kCli[0], "--all", "--wait", "8", "--log", "logs"}, kTerminalJob);
    // A plain file: usb:1-2's wait polls without pause, more than a pipe left unread holds.
    ASSERT_TRUE(WaitUntil([&] { return Has(run.folder.CallLog(), "-s usb:1-3 flash kernel"); },
                          "usb:1-3's kernel write"));
    // The fewest seen with usb:1-3's run alone: a listing's pipe comes and goes.
    int threads = INT_MAX, files = INT_MAX;
    for (int i = 0; i < 20; ++i) {
        threads = std::min(threads, ProcessEntries(cli.Pid(), "task"));
        files = std::min(files, ProcessEntries(cli.Pid(), "fd"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.folder.ReplaceScenario(leaving + held);
    ASSERT_TRUE(cli.ReadUntil("usb:1-1: Completed.")) << cli.Output();
    ASSERT_TRUE(cli.ReadUntil("usb:1-2: The device did not come back")) << cli.Output();
    const auto back = [&](const char* what, int count) {
        return !Running(cli.Pid()) || ProcessEntries(cli.Pid(), what) <= count;
    };
    ASSERT_TRUE(WaitUntil([&] { return back("task", threads); },
                          "threads back to " + std::to_string(threads)));
    ASSERT_TRUE(WaitUntil([&] { return back("fd", files); },
                          "open files back to " + std::to_string(files)));
    EXPECT_TRUE(Running(cli.Pid())) << "the bench ended before its runs let go";
    run.holds.Open();
    const Outcome outcome = cli.Finish();
    EXPECT_EQ(outcome.status, 1) << outcome.output;
}

TEST(CliBenchFaultsTest, NoFastbootChildHoldsATranscript) {
    // Its holds never opened: both kernel writes stay under way, both transcripts open.
    StalledRun run("bench-no-inherit",
                   "device usb:1-1\nhang kernel 0.01\ndevice usb:1-2\nhang kernel 0.01\n");
    Child cli({kCli[0], "--all", "--log", "logs"}, kTerminalJob);
    ASSERT_TRUE(run.calls.WaitFor("-s usb:1-1 flash kernel"));
    ASSERT_TRUE(run.calls.WaitFor("-s usb:1-2 flash kernel"));
    // Those two have logged their calls, so their exec has dropped what they were not to keep.
    // Any other child may be caught between its fork and its exec, with a copy of every
    // descriptor of the bench.
    int writes = 0;
    std::vector<std::string> held;
    for (pid_t child : testing_support::LiveChildrenOf(cli.Pid())) {
        if (!Has(CommandLine(child), " flash kernel ")) continue;
        ++writes;
        for (const std::string& file : OpenFiles(child)) {
            if (Has(file, "/logs/")) held.push_back(file);
        }
    }
    EXPECT_EQ(writes, 2) << "the held kernel writes are not both there";
    EXPECT_TRUE(held.empty()) << held.front();
    cli.SignalGroup(SIGINT);
    // Two Ctrl-C that reach the bench before it takes the first are one.
    ASSERT_TRUE(cli.ReadUntil("Stopping after the fastboot commands under way")) << cli.Output();
    cli.SignalGroup(SIGINT);
    EXPECT_EQ(cli.Finish().status, 130);
}

// ---- fault 8: what a failed device shows ----------------------------------------------

TEST(CliBenchFaultsTest, AFailedDeviceShowsTheStepThatFailedAndTheCommandLineAsRun) {
    UserFolderCopy folder("bench-failed-row");
    folder.Scenario("device usb:1-1\nfail kernel\n");
    const Outcome piped = RunBench({"--all", "--wait", "1"});
    EXPECT_EQ(piped.status, 1) << piped.output;
    // On Linux, the program and arguments as executed, for whoever copies the line to run it.
    EXPECT_TRUE(Has(piped.output,
                    "usb:1-1: fastboot said, for fastboot/fastboot -s usb:1-1 flash kernel "
                    "./fastboot_images/r58-kernel:\n"))
        << piped.output;

    // On a terminal, the table's last row for it names the step that failed.
    fs::remove_all(folder.Root() / "fastboot" / "state");
    const Outcome shown =
        RunChild({"/usr/bin/script", "-qfec",
                  "timeout -s KILL 120 ./tavik-recovery-cli --all --wait 1", "/dev/null"});
    EXPECT_EQ(shown.status, 1) << shown.output;
    const std::string table = shown.output.substr(0, shown.output.find("Summary"));
    const std::size_t row = table.rfind("usb:1-1 ");
    ASSERT_NE(row, std::string::npos) << shown.output;
    EXPECT_EQ(table.substr(row, table.find('\r', row) - row),
              "usb:1-1     [6 of 10] Flashing kernel     FAILED")
        << shown.output;
}

// ---- fault 9: only fastboot mode -------------------------------------------------------

TEST(CliBenchFaultsTest, OnlyADeviceInFastbootModeIsTaken) {
    UserFolderCopy folder("bench-modes");
    const std::vector<std::string> modes = {"offline", "unauthorized", "recovery", "sideload",
                                            "bootloader"};
    std::string scenario;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        scenario += "device usb:1-" + std::to_string(i + 1) + "\nstate " + modes[i] + "\n";
    }
    folder.Scenario(scenario + "device usb:2-1\nreboot-absent 0\n");
    const Outcome outcome = RunBench({"--all", "--wait", "1"});
    // Each is named in the summary with what to do, and the session says it left them.
    EXPECT_EQ(outcome.status, 8) << outcome.output;
    std::string summary =
        "Summary: 1 completed, 0 failed, 5 not flashed.\nCompleted (1):\n  usb:2-1\n"
        "Not flashed (5):\n";
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const std::string path = "usb:1-" + std::to_string(i + 1);
        EXPECT_FALSE(Has(folder.CallLog(), "-s " + path + " ")) << path;
        EXPECT_EQ(Count(outcome.output, path + ": a Tavik QM listed as \"" + modes[i] +
                                            "\", not in fastboot mode, is left alone"),
                  1)
            << outcome.output;
        summary += "  " + path + ": listed as \"" + modes[i] +
                   "\", not in fastboot mode, so not flashed; put it into fastboot mode and "
                   "recover it\n";
    }
    EXPECT_TRUE(EndsWith(outcome.output, summary)) << outcome.output;
}

// ---- --wait holds, whatever listing is under way ------------------------------------

// "device found after N polls in X s": each X of a transcript.
std::vector<double> FoundWaits(const std::string& transcript) {
    std::vector<double> seconds;
    const std::string mark = " polls in ";
    for (std::size_t at = transcript.find(mark); at != std::string::npos;
         at = transcript.find(mark, at + 1)) {
        seconds.push_back(std::stod(transcript.substr(at + mark.size())));
    }
    return seconds;
}

// Each device never comes back from its reboot and is taken away 4 s after it was plugged in; a
// fresh one is plugged into its port 12 s after that, past the --wait after the first one's
// reboot. Every listing takes a while, so one is nearly always under way: the fresh device must
// be taken for another one and recovered from step 1, never go on with the first one's run. A
// device found while a wait was under way was found within --wait, as the bench's own clock
// measures it.
TEST(CliBenchFaultsTest, ADeviceNotBackInTimeIsGivenUpAndTheNextOneInItsPortRecoveredAnew) {
    UserFolderCopy folder("bench-swapped-in");
    constexpr int kPorts = 6;
    constexpr int kWait = 8;
    std::string scenario;
    for (int port = 1; port <= kPorts; ++port) {
        scenario += "device usb:1-" + std::to_string(port) +
                    "\nreboot-absent 1000000\nunplug 4\nreplug 12 1\n";
    }
    // Never listed itself, it holds each listing, after the others' lines, for 0.3 s.
    folder.Scenario(scenario + "device usb:9-9\nabsent 1000000\nhang devices 0.3\n");
    const auto begun = std::chrono::steady_clock::now();
    const Outcome outcome = RunBench({"--all", "--wait", std::to_string(kWait), "--log", "logs"});
    const std::chrono::duration<double> lasted = std::chrono::steady_clock::now() - begun;
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    const std::string log = folder.CallLog();
    const std::string summary = outcome.output.substr(outcome.output.rfind("Summary: "));
    const std::string notBack = ": did not come back in fastboot mode within " +
                                std::to_string(kWait) +
                                " seconds of its reboot; put it into fastboot mode again to "
                                "have it recovered from step 1\n";
    const std::string completed = summary.substr(0, summary.find("Did not come back ("));
    for (int port = 1; port <= kPorts; ++port) {
        const std::string path = "usb:1-" + std::to_string(port);
        const std::string transcript =
            FileText(folder.Root() / "logs" / ("usb_1-" + std::to_string(port) + ".log"));
        for (const double took : FoundWaits(transcript)) {
            EXPECT_LE(took, kWait + 1.0) << path << "\n" << transcript;
        }
        // The summary tells each run as its calls show it: one that sent its final reboot
        // completed, every other one did not come back.
        const int runs = Count(log, "-s " + path + " flash bootloader ./fastboot_images/u-boot_");
        const int finished = Count(log, "-s " + path + " erase fat");
        EXPECT_GE(runs, 1) << path;
        EXPECT_EQ(Count(summary, "  " + path + notBack), runs - finished) << path << "\n"
                                                                          << summary;
        EXPECT_EQ(Count(completed, "  " + path + "\n"), finished) << path << "\n" << summary;
        if (runs > finished) {
            EXPECT_TRUE(Has(outcome.output, path +
                                                ": The device did not come back in fastboot "
                                                "mode within " +
                                                std::to_string(kWait) +
                                                " seconds of its reboot. Put it into fastboot "
                                                "mode again to have it recovered from step 1.\n"))
                << outcome.output;
        }
    }
    // One listing for the whole bench, at most ten a second, however many devices wait.
    EXPECT_EQ(Count(log, " devices"), Count(log, "fastboot/fastboot devices -l\n"));
    EXPECT_LE(Count(log, " devices"), static_cast<int>(10 * lasted.count()) + 1)
        << lasted.count() << " s";
}

// ---- a device plugged in too soon after a completed one --------------------------------

TEST(CliBenchFaultsTest, ADevicePluggedInTooSoonIsNamedAndTheSessionDoesNotEndAsCompleted) {
    // usb:1-1's next device comes 4 s after the completed one left, usb:1-2's 11 s after;
    // usb:2-1's first reboot is held until both have been seen, so the bench runs until then.
    HeldRun run("bench-too-soon",
                "device usb:1-1\nstay-away\nreplug 4 1\ndevice usb:1-2\nstay-away\nreplug 11 1\n"
                "device usb:2-1\nhang reboot 0.01\n");
    Child cli({kCli[0], "--all", "--wait", "2"});
    ASSERT_TRUE(cli.ReadUntil(std::string("usb:1-1: ") + kBackLine)) << cli.Output();
    ASSERT_TRUE(cli.ReadUntil("usb:1-2: Completed.", 2)) << cli.Output();
    run.holds.Open();
    const Outcome outcome = cli.Finish();
    EXPECT_EQ(outcome.status, 8) << outcome.output;
    EXPECT_TRUE(EndsWith(outcome.output,
                         std::string("Summary: 4 completed, 0 failed, 1 not flashed.\n"
                                     "Completed (4):\n  usb:1-1\n  usb:1-2\n  usb:2-1\n  usb:1-2\n"
                                     "Not flashed (1):\n  usb:1-1: ") +
                             kBackEnding + "\n"))
        << outcome.output;
    EXPECT_EQ(Count(run.folder.CallLog(), "-s usb:1-1 flash fwbl1"), 1);
    EXPECT_EQ(Count(run.folder.CallLog(), "-s usb:1-2 erase fat"), 2);
}

// ---- a run's own device, listed otherwise after its reboot ----------------------------

TEST(CliBenchFaultsTest, ARunsOwnDeviceListedOfflineAfterItsRebootIsNotCalledLeftAlone) {
    UserFolderCopy folder("bench-own-offline");
    // The host lists it as offline for 150 listings after its reboot, as a device not ready.
    folder.Scenario("device usb:1-1\nreboot-absent 150\nreboot-state offline\nstay-away\n");
    Child cli({kCli[0], "--all"}, kTerminalJob);
    ASSERT_TRUE(cli.ReadUntil("usb:1-1: Completed.")) << cli.Output();
    cli.SignalGroup(SIGINT);
    const Outcome outcome = cli.Finish();
    EXPECT_EQ(outcome.status, 130) << outcome.output;
    EXPECT_FALSE(Has(outcome.output, "offline")) << outcome.output;
    EXPECT_TRUE(EndsWith(outcome.output,
                         "Interrupted. Where each device was left:\nCompleted (1):\n  usb:1-1\n"))
        << outcome.output;
}

// ---- decided: two benches, and a pipe whose reader is gone ------------------------------

TEST(CliBenchFaultsTest, ASecondBenchOnTheSameFolderIsRefused) {
    // The first bench's listing is held for as long as nobody reads holds.log, so it sends
    // nothing more while the second starts.
    HeldRun run("bench-two", "device usb:1-1\nhang devices 0.01\n");
    Child first({kCli[0], "--all"}, kTerminalJob);
    ASSERT_TRUE(WaitUntil([&] { return run.folder.CallLog() == "fastboot/fastboot devices -l\n"; },
                          "the first bench's listing"))
        << run.folder.CallLog();
    // The same folder by another name.
    const Outcome second =
        RunBench({"-C", (run.folder.Root() / "fastboot" / "..").string(), "--all", "--wait", "1"});
    EXPECT_EQ(second.status, 2) << second.output;
    EXPECT_EQ(second.output,
              "tavik-recovery-cli: tavik-recovery-cli --all in " + run.folder.Root().string() +
                  " is recovering on this computer, and every Tavik QM answers to the same "
                  "serial, so two recoveries would write to one device; nothing was flashed\n");
    EXPECT_EQ(run.folder.CallLog(), "fastboot/fastboot devices -l\n");
    // Once the first has ended, a bench there is not held up.
    first.SignalGroup(SIGINT);
    EXPECT_EQ(first.Finish().status, 130);
    std::filesystem::remove(run.folder.Root() / "fastboot" / "calls.log");
    run.folder.Scenario("device usb:1-1\nreboot-absent 0\n");
    EXPECT_EQ(RunBench({"--all", "--wait", "1"}).status, 0);
}

class CliBrokenPipeTest : public ::testing::TestWithParam<bool> {};

// Ctrl-C reaches the tee the output goes into too: the runner must still say, in its
// transcript, where the device was left.
TEST_P(CliBrokenPipeTest, CtrlCWhilePipedIntoTeeStillSaysWhereTheDeviceWasLeft) {
    const bool all = GetParam();
    // Until this test opens the holds, the kernel's write cannot end.
    HeldRun run(all ? "bench-tee" : "single-tee", "hang kernel 0.01\n");
    const std::string log = all ? "logs" : "run.log";
    const fs::path transcript = run.folder.Root() / (all ? "logs/usb_1-1.log" : "run.log");
    Child shell({"/bin/sh", "-c",
                 std::string("\"$0\" ") + (all ? "--all " : "") + "--log " + log +
                     " | tee /dev/null >/dev/null",
                 kCli[0]},
                kTerminalJob);
    // Once the simulator has the call, fastboot runs in its own process group, out of the
    // terminal's reach: the transcript's line comes a moment before that.
    ASSERT_TRUE(WaitUntil([&] { return Has(run.folder.CallLog(), " flash kernel "); },
                          "the kernel write to begin"));
    shell.SignalGroup(SIGINT);
    // The runner ends the step's line in its transcript once it has taken the Ctrl-C; the
    // write may end from then on.
    ASSERT_TRUE(
        WaitUntil([&] { return Has(FileText(transcript), " | [6 of 10] Flashing kernel.\n"); },
                  "the runner to take the Ctrl-C"))
        << FileText(transcript);
    run.holds.Open();
    // The prompt came back with the tee gone; what the user must read reaches standard error.
    const Outcome outcome = shell.Finish();
    EXPECT_TRUE(Has(outcome.output, all ? "Stopping after the fastboot commands under way"
                                        : "Stopping after the current fastboot command"))
        << outcome.output;
    EXPECT_TRUE(Has(outcome.output, std::string(all ? "Stopped by Ctrl-C (1):\n  usb:1-1: " : "") +
                                        "Interrupted after [6 of 10] Flashing kernel, which "
                                        "did not finish."))
        << outcome.output;
    EXPECT_TRUE(shell.WaitForLeftovers()) << "what the runner left running did not end";
    EXPECT_TRUE(EndsWith(FileText(transcript),
                         " Interrupted after [6 of 10] Flashing kernel, which did not finish. The "
                         "device was left in fastboot mode; run the recovery again.\n"))
        << FileText(transcript);
}

INSTANTIATE_TEST_SUITE_P(Runs, CliBrokenPipeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Bench" : "Single"; });

}  // namespace
