// The transcript of a single run (--log FILE) as a user asks for it: appended as the run goes,
// refused before anything is flashed when it cannot be written, whole up to a Ctrl-C.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_calls_posix.h"
#include "tests/cli/stalled_run_posix.h"
#include "tests/cli/user_folder_copy.h"
#include "tests/support/as_nobody_posix.h"
#include "tests/support/child_process_posix.h"
#include "tests/support/file_text.h"

namespace {

using testing_support::Child;
using testing_support::CtrlCAfter;
using testing_support::EndsWith;
using testing_support::FileText;
using testing_support::kAllCalls;
using testing_support::kCli;
using testing_support::kTerminalJob;
using testing_support::RunCli;
using testing_support::StalledRun;
using testing_support::UserFolderCopy;
using Outcome = testing_support::ChildOutcome;

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What follows marker on each line that holds it, in order.
std::vector<std::string> After(const std::string& text, const std::string& marker) {
    std::vector<std::string> found;
    for (const std::string& line : LinesOf(text)) {
        const std::size_t at = line.find(marker);
        if (at != std::string::npos) found.push_back(line.substr(at + marker.size()));
    }
    return found;
}

// The command lines of a recovery as the runner sends them, polls left out.
std::vector<std::string> SentCommands() {
    std::vector<std::string> sent;
    for (std::string line : LinesOf(kAllCalls)) {
        if (line == "fastboot/fastboot devices") continue;
        std::replace(line.begin(), line.end(), '/', '\\');
        sent.push_back(line);
    }
    return sent;
}

TEST(CliTranscriptTest, AppendsTheWholeRunToAnExistingFile) {
    UserFolderCopy folder("transcript-whole");
    std::ofstream("run.txt") << "an earlier run\n";
    const Outcome outcome = RunCli({"--log", "run.txt"});
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const std::string transcript = FileText("run.txt");
    EXPECT_EQ(transcript.rfind("an earlier run\n\n=== tavik-recovery-cli ", 0), 0u) << transcript;

    // Every log line, as the terminal showed them.
    EXPECT_EQ(After(transcript, " | "), LinesOf(outcome.output));
    // Every command, each with its whole output, duration and verdict.
    EXPECT_EQ(After(transcript, " $ "), SentCommands());
    std::vector<std::string> verdicts = After(transcript, "   took ");
    for (std::string& verdict : verdicts) verdict = verdict.substr(verdict.find("; ") + 2);
    std::vector<std::string> expected(12, "verdict: finished");
    expected[1] = expected[11] = "not judged (reboot)";
    EXPECT_EQ(verdicts, expected);
    EXPECT_EQ(After(transcript, "      Finished. Total time: ").size(), 12u) << transcript;
    // The waits: the device misses one listing after its reboot.
    const std::vector<std::string> waits = After(transcript, " device found after ");
    ASSERT_EQ(waits.size(), 2u) << transcript;
    EXPECT_EQ(waits[0].rfind("1 poll in ", 0), 0u);
    EXPECT_EQ(waits[1].rfind("2 polls in ", 0), 0u);
}

struct UnusableCase {
    const char* name;
    const char* log;
    const char* reason;
};

class CliUnusableTranscriptTest : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(CliUnusableTranscriptTest, StopsTheRunnerBeforeAnythingIsFlashed) {
    const UnusableCase& c = GetParam();
    UserFolderCopy folder(std::string("transcript-") + c.name);
    std::filesystem::create_directory("folder");
    std::filesystem::create_directory("read-only");
    std::filesystem::permissions(
        "read-only", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                         std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    std::vector<std::string> args = {kCli[0], "--log", c.log};
    // Folder permissions do not hold for root: the runner then runs as nobody.
    if (geteuid() == 0) {
        const std::string why = testing_support::WhyNobodyCannotReach(folder.Root());
        if (!why.empty()) GTEST_SKIP() << why;
        if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to run as nobody";
        args.insert(args.begin(),
                    {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    }
    const Outcome outcome = testing_support::RunChild(args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.output, "tavik-recovery-cli: cannot write the transcript to '" +
                                  (folder.Root() / c.log).string() + "': " + c.reason +
                                  "; nothing was flashed\n");
    EXPECT_EQ(folder.CallLog(), "");
}

INSTANTIATE_TEST_SUITE_P(Places, CliUnusableTranscriptTest,
                         ::testing::Values(UnusableCase{"Folder", "folder", "it is a folder"},
                                           UnusableCase{"ReadOnly", "read-only/run.txt",
                                                        "Permission denied"},
                                           UnusableCase{"Missing", "no-such-folder/run.txt",
                                                        "No such file or directory"}),
                         [](const auto& info) { return std::string(info.param.name); });

class CliLogFromARemovedFolderTest : public ::testing::TestWithParam<bool> {};

// A relative --log is named from the folder the runner was started in: with that folder gone,
// no transcript can be named, and the runner stops before anything is flashed.
TEST_P(CliLogFromARemovedFolderTest, StopsTheRunnerBeforeAnythingIsFlashed) {
    const bool all = GetParam();
    UserFolderCopy folder(all ? "transcript-gone-bench" : "transcript-gone-single");
    const std::filesystem::path gone = folder.Root() / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    const std::string root = folder.Root().string();
    std::vector<std::string> args = {
        root + "/tavik-recovery-cli", "-C", root, "--wait", "5", "--log", "logs"};
    if (all) args.push_back("--all");
    const Outcome outcome = testing_support::RunChild(args);
    std::filesystem::current_path(folder.Root());
    EXPECT_EQ(outcome.status, 2) << outcome.output;
    EXPECT_EQ(outcome.output,
              "tavik-recovery-cli: cannot write the transcript to 'logs': the folder the runner "
              "was started in, which it is named from, cannot be found (No such file or "
              "directory); nothing was flashed\n");
    EXPECT_EQ(folder.CallLog(), "");
}

INSTANTIATE_TEST_SUITE_P(Runs, CliLogFromARemovedFolderTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Bench" : "Single"; });

TEST(CliTranscriptTest, CtrlCLeavesItWholeUpToTheInterruptedCommand) {
    StalledRun run("transcript-interrupt", "hang kernel 0.01\n");
    Child cli({kCli[0], "--log", "run.txt"}, kTerminalJob);
    ASSERT_TRUE(CtrlCAfter(cli, run.calls, "flash kernel"));
    ASSERT_TRUE(cli.ReadUntil("press Ctrl-C again")) << cli.Output();
    run.holds.Open();
    const Outcome outcome = cli.Finish();
    EXPECT_TRUE(cli.WaitForLeftovers()) << "what the runner left running did not end";
    EXPECT_EQ(outcome.status, 130);

    const std::string transcript = FileText("run.txt");
    std::vector<std::string> through = SentCommands();
    through.resize(7);  // through the kernel
    EXPECT_EQ(After(transcript, " $ "), through) << transcript;
    const std::vector<std::string> lines = LinesOf(transcript);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(EndsWith(lines[lines.size() - 2], "verdict: FAILED")) << transcript;
    EXPECT_TRUE(EndsWith(lines.back(),
                         " Interrupted after [6 of 10] Flashing kernel, which did "
                         "not finish. The device was left in fastboot mode; run "
                         "the recovery again."))
        << transcript;
}

// A logout's SIGHUP and a shutdown's SIGTERM end the runner at once, as a closing console does
// on Windows: the terminal and the transcript say where the device was left, and fastboot,
// in a process group of its own, finishes the write it was given.
struct EndingSignalCase {
    const char* name;
    int signal;
    const char* cause;
};

void PrintTo(const EndingSignalCase& c, std::ostream* out) { *out << c.name; }

class EndingSignalTest : public ::testing::TestWithParam<EndingSignalCase> {};

TEST_P(EndingSignalTest, LeavesTheEndingAndFastbootAtItsWrite) {
    StalledRun run(std::string("transcript-") + GetParam().name, "hang kernel 0.01\n");
    Child cli({kCli[0], "--log", "run.txt"}, kTerminalJob);
    ASSERT_TRUE(run.calls.WaitFor("flash kernel"));
    ASSERT_EQ(kill(cli.Pid(), GetParam().signal), 0);
    const Outcome outcome = cli.Finish();
    EXPECT_EQ(outcome.status, 130);
    const std::string ending = std::string("Interrupted: ") + GetParam().cause +
                               " during [6 of 10] Flashing kernel, which fastboot finishes on "
                               "its own. The device is then left in fastboot mode; run the "
                               "recovery again.";
    EXPECT_TRUE(EndsWith(outcome.output, ending + "\n")) << outcome.output;
    const std::vector<std::string> lines = LinesOf(FileText("run.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(EndsWith(lines.back(), " " + ending)) << FileText("run.txt");

    // The write goes on without the runner: its hold is let go of and ends as it would have.
    run.holds.Open();
    EXPECT_TRUE(run.holds.WaitFor("kernel")) << "fastboot did not finish the write";
    EXPECT_TRUE(cli.WaitForLeftovers()) << "fastboot did not end on its own";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignalTest,
    ::testing::Values(EndingSignalCase{"sigterm", SIGTERM, "the runner was told to end (SIGTERM)"},
                      EndingSignalCase{"sighup", SIGHUP, "the terminal hung up (SIGHUP)"}),
    [](const ::testing::TestParamInfo<EndingSignalCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
