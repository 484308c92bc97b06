// One recovery at a time on the machine: a second runner, or a runner beside a bench, starts
// nothing and names the program and the folder that hold the devices.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_calls_posix.h"
#include "tests/cli/stalled_run_posix.h"
#include "tests/cli/user_folder_copy.h"
#include "tests/support/child_process_posix.h"

namespace {

using testing_support::Child;
using testing_support::RunCli;
using testing_support::StalledRun;
using testing_support::UserFolderCopy;

struct ClaimCase {
    const char* name;
    std::vector<std::string> first;  // held at its kernel write while the second starts
    std::string holder;              // how the second names the first
};

void PrintTo(const ClaimCase& c, std::ostream* out) { *out << c.name; }

class DeviceClaimTest : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(DeviceClaimTest, TheSecondRecoveryStartsNothingAndNamesTheFirst) {
    const ClaimCase& c = GetParam();
    const char* const scenario =
        c.first.back() == "--all" ? "device usb:1-1\nhang kernel 0.01\n" : "hang kernel 0.01\n";
    StalledRun run(std::string("claim-first-") + c.name, scenario);
    Child holder(c.first, testing_support::kTerminalJob);
    ASSERT_TRUE(run.calls.WaitFor("flash kernel"));

    // Another folder of its own: the claim is the machine's, not the folder's.
    const std::filesystem::path firstRoot = run.folder.Root();
    UserFolderCopy second(std::string("claim-second-") + c.name);
    const testing_support::ChildOutcome refused = RunCli({"--wait", "60"});
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_EQ(refused.output,
              "tavik-recovery-cli: " + c.holder + " in " + firstRoot.string() +
                  " is recovering on this computer, and every Tavik QM answers to the same "
                  "serial, so two recoveries would write to one device; nothing was flashed\n");
    EXPECT_EQ(second.CallLog(), "");

    run.holds.Open();
    // A bench waits for more devices until it is told to stop.
    if (c.first.back() == "--all") holder.SignalGroup(SIGINT);
    holder.Finish();
    // The claim ended with its holder.
    std::filesystem::current_path(second.Root());
    const testing_support::ChildOutcome after = RunCli({"--wait", "60"});
    EXPECT_EQ(after.status, 0) << after.output;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DeviceClaimTest,
    ::testing::Values(
        ClaimCase{"single_run", {"./tavik-recovery-cli", "--wait", "60"}, "tavik-recovery-cli"},
        ClaimCase{"bench", {"./tavik-recovery-cli", "--wait", "60", "--all"},
                  "tavik-recovery-cli --all"}),
    [](const ::testing::TestParamInfo<ClaimCase>& info) { return std::string(info.param.name); });

}  // namespace
