// Each scenario directive, seen from the tool's side: what the runner gets back, what the
// steps conclude, and what the device did or did not record.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "fastboot/fastboot_steps.h"
#include "tests/simulator/console_text.h"
#include "tests/simulator/simulator_folder.h"

namespace simulator_tests {
namespace {

// Runs fastboot command lines against a scenario written just before, and compares the console
// text, the verdict of the steps and the recorded device state with what the directive promises.
// RunLine shows the raw output, while FastbootSteps shows what the tool concludes from it, so
// several tests use both. The scenario has to be written before the first command, and State is
// read after the commands whose effect it should show. Each directive has a table of cases, and
// adding a row is usually enough to cover another combination.
const CString kBoard = "SMDKEXYNOS-";
const std::string kFlashKernel = "fastboot\\fastboot flash kernel .\\fastboot_images\\r58-kernel";
const std::string kFlashSystem =
    "fastboot\\fastboot flash system .\\fastboot_images\\r58-system.img";

// The text up to its last line, and the last line itself.
std::string WithoutClosingLine(const std::string& strText) {
    // The search starts at size - 2 to step over the final newline: "a\nb\n" has size 4, the
    // search from 2 finds the newline at 1, and "a\n" is kept. With a single line nothing is
    // found, npos + 1 wraps to 0 and the result is empty. The text has to end in a newline for
    // this to hold.
    return strText.substr(0, strText.rfind('\n', strText.size() - 2) + 1);
}
std::string ClosingLine(const std::string& strText) {
    // Built on the function above, so the two parts joined always give the whole text back.
    return strText.substr(WithoutClosingLine(strText).size());
}

// ---- devices: what the listing shows --------------------------------------------------

struct ListingCase {
    const char* pszScenario;
    const char* pszListing;
};

class Listings : public SimulatorTest, public ::testing::WithParamInterface<ListingCase> {};

// Lists twice, once for the raw text and once through QueryDevices, which must agree on whether
// the expected board is there.
TEST_P(Listings, ShowTheScenariosDevices) {
    m_folder.WriteScenario(GetParam().pszScenario);
    EXPECT_EQ(Lf(RunLine("fastboot\\fastboot devices")), GetParam().pszListing);
    // Only the one expected board, in the expected case, is the device the run waits for.
    fastboot::ConsoleCommandRunner runner;
    const bool bFound = fastboot::FastbootSteps(runner).QueryDevices() == kBoard;
    // The expected verdict is derived from the listing text, so a row needs no flag of its own.
    // Two devices do not count as found, although the expected board is one of them, and neither
    // does the lower-case serial.
    EXPECT_EQ(bFound, std::string(GetParam().pszListing) == "SMDKEXYNOS-\tfastboot\n");
}

INSTANTIATE_TEST_SUITE_P(
    Directive, Listings,
    ::testing::Values(ListingCase{"", "SMDKEXYNOS-\tfastboot\n"}, ListingCase{"devices none", ""},
                      ListingCase{"devices other", "R58QN0001\tfastboot\n"},
                      ListingCase{"devices two", "SMDKEXYNOS-\tfastboot\nSMDKEXYNOS-2\tfastboot\n"},
                      ListingCase{"devices lower", "smdkexynos-\tfastboot\n"}));

// ---- absent, reboot-absent: when the device is listed ---------------------------------

struct PresenceCase {
    const char* pszScenario;
    // One poll per '+' (listed) or '-' (missing); 'R' reboots.
    const char* pszPolls;
};

class Presence : public SimulatorTest, public ::testing::WithParamInterface<PresenceCase> {};

// Plays the script one character at a time against one scenario, so the absences are counted
// across the whole sequence and the order of the characters matters.
TEST_P(Presence, FollowsPollsAndReboots) {
    m_folder.WriteScenario(GetParam().pszScenario);
    fastboot::ConsoleCommandRunner runner;
    fastboot::FastbootSteps steps(runner);
    const std::string script = GetParam().pszPolls;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] == 'R') {
            steps.RebootDevice();
        } else {
            EXPECT_EQ(steps.QueryDevices() == kBoard, script[i] == '+') << "poll at " << i;
        }
    }
    const simulator::DeviceState state = m_folder.State();
    EXPECT_EQ(state.Reboots(), std::count(script.begin(), script.end(), 'R'));
    // Every character that is not a reboot is one poll, listed or missing: "++R-+R-+" has 8
    // characters and 2 reboots, which leaves 6 polls.
    EXPECT_EQ(state.Polls(), static_cast<int>(script.size()) - state.Reboots());
}

// Without a directive, a reboot hides the device for one poll. The last row shows that absences
// overlap instead of adding up: of "absent 3" one poll is used before the reboot, two remain, and
// the reboot's own single poll falls within them, so the device is back on the third poll after
// it.
INSTANTIATE_TEST_SUITE_P(Directive, Presence,
                         ::testing::Values(PresenceCase{"", "++R-+R-+"},
                                           PresenceCase{"absent 2", "--++"},
                                           PresenceCase{"reboot-absent 3", "+R---+"},
                                           PresenceCase{"reboot-absent 0", "+R+R+"},
                                           PresenceCase{"absent 1\nreboot-absent 2", "-+R--++"},
                                           PresenceCase{"absent 3\nreboot-absent 1", "-R--+"}));

// ---- reboot-state: how the host lists a device that is not ready after a reboot --------

struct RebootStateCase {
    const char* pszScenario;
    // One listing per '+' (in fastboot mode), 'o' (offline), 'u' (unauthorized) or '-'
    // (missing); 'R' reboots.
    const char* pszListings;
};

class RebootStates : public SimulatorTest, public ::testing::WithParamInterface<RebootStateCase> {};

// Checks the raw listing and not QueryDevices, because a device in another state still has a line
// of its own there.
TEST_P(RebootStates, ListTheDeviceInThatStateUntilItIsBack) {
    m_folder.WriteScenario(GetParam().pszScenario);
    fastboot::ConsoleCommandRunner runner;
    fastboot::FastbootSteps steps(runner);
    const std::string script = GetParam().pszListings;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] == 'R') {
            steps.RebootDevice();
            continue;
        }
        // A '-' also ends up as "unauthorized" here, which does no harm because the comparison
        // below expects empty text for it and ignores this word.
        const std::string state = script[i] == '+'   ? "fastboot"
                                  : script[i] == 'o' ? "offline"
                                                     : "unauthorized";
        EXPECT_EQ(Lf(RunLine("fastboot\\fastboot devices")),
                  script[i] == '-' ? "" : "SMDKEXYNOS-\t" + state + "\n")
            << "listing at " << i;
    }
}

// The number of listings in the odd state is the reboot-absent count: one by default, two in the
// second row, none in the third. With "stay-away" the first reboot still brings the device back,
// but after the second it is missing and no longer unauthorized.
INSTANTIATE_TEST_SUITE_P(
    Directive, RebootStates,
    ::testing::Values(RebootStateCase{"reboot-state offline", "+Ro+Ro+"},
                      RebootStateCase{"reboot-absent 2\nreboot-state offline", "+Roo+"},
                      RebootStateCase{"reboot-absent 0\nreboot-state offline", "+R+"},
                      // Plugged in later, it is missing, not in that state, until then.
                      RebootStateCase{"absent 1\nreboot-absent 2\nreboot-state offline", "-+Roo+"},
                      RebootStateCase{"device usb:1-1\nreboot-state unauthorized\nstay-away",
                                      "+Ru+R--"}));

// ---- fail: the device refuses a write or an erase -------------------------------------

struct RefusalCase {
    const char* pszScenario;
    std::string commandLine;
    const char* pszPartition;
    const char* pszRefusal;  // empty: the device accepts
};

class Refusals : public SimulatorTest, public ::testing::WithParamInterface<RefusalCase> {};

// The row's refusal text picks the branch: refused calls must show that text and leave no entry
// for the partition, accepted ones must show no "FAILED" and leave an entry.
TEST_P(Refusals, LeaveThePartitionUntouched) {
    const RefusalCase& c = GetParam();
    m_folder.WriteScenario(c.pszScenario);
    const std::string output = Lf(RunLine(c.commandLine));
    const simulator::DeviceState state = m_folder.State();
    const auto& partitions = state.Partitions();
    if (*c.pszRefusal) {
        EXPECT_NE(output.find(c.pszRefusal), std::string::npos) << output;
        // An erase is recorded as a partition entry too, so this check serves refused erases as
        // well as refused writes.
        EXPECT_EQ(partitions.count(c.pszPartition), 0u);
    } else {
        EXPECT_EQ(output.find("FAILED"), std::string::npos) << output;
        EXPECT_EQ(partitions.count(c.pszPartition), 1u);
    }
}

// The old client prints the remote reason without quotes, hence a separate row for each style. The
// last row makes sure that two fail lines for other partitions do not spill over to kernel.
INSTANTIATE_TEST_SUITE_P(
    Directive, Refusals,
    ::testing::Values(RefusalCase{"fail kernel", kFlashKernel, "kernel",
                                  "FAILED (remote: 'partition write failed')"},
                      RefusalCase{"style old\nfail kernel", kFlashKernel, "kernel",
                                  "FAILED (remote: partition write failed)"},
                      RefusalCase{"fail fat", "fastboot\\fastboot erase fat", "fat",
                                  "FAILED (remote: 'partition erase failed')"},
                      RefusalCase{"style old\nfail fat", "fastboot\\fastboot erase fat", "fat",
                                  "FAILED (remote: partition erase failed)"},
                      RefusalCase{"fail system\nfail fat", kFlashKernel, "kernel", ""}));

// ---- hang: the first line, then the output stays open ---------------------------------

struct HangCase {
    const char* pszScenario;
    std::string commandLine;
    // What gets out: the captured transcript up to this text (all of it when empty).
    const char* pszFixture;
    const char* pszUntil;
    const char* pszTarget;  // what the hold record names
};

// GoogleTest calls this to show the parameter; without it the struct would be printed as raw
// bytes.
void PrintTo(const HangCase& c, std::ostream* out) { *out << '"' << c.pszScenario << '"'; }

class Hangs : public SimulatorTest, public ::testing::WithParamInterface<HangCase> {};

// RunLine comes back once the output has closed, so the test lasts at least as long as the hold.
// That is why the rows use 0.3 seconds.
TEST_P(Hangs, PrintTheFirstLineThenHoldTheOutputOpen) {
    const HangCase& c = GetParam();
    m_folder.WriteScenario(c.pszScenario);
    const std::string output = Lf(RunLine(c.commandLine));

    EXPECT_EQ(output, FixtureUntil(c.pszFixture, c.pszUntil));
    // The record is written before the output closes: the runner saw the end only after it.
    const std::vector<std::string> holds = m_folder.HoldRecords();
    // This has to be fatal, since holds[0] is read next and would be out of range in an empty
    // list.
    ASSERT_EQ(holds.size(), 1u) << "the output ended before the hold did";
    std::istringstream record(holds[0]);
    std::string target;
    double asked = 0;
    double held = 0;
    ASSERT_TRUE(record >> target >> asked >> held) << holds[0];
    EXPECT_EQ(target, c.pszTarget);
    // Exact equality works because the record's text and the literal both parse to the same
    // nearest double, provided the record keeps the digits as given.
    EXPECT_EQ(asked, 0.3);
    // There is a lower bound and no upper one, because a busy machine may hold longer than asked.
    EXPECT_GE(held, asked) << "the hold ended early";
    const simulator::DeviceState state = m_folder.State();
    // A stalled call must not have taken effect: no partition is recorded, and for the reboot rows
    // the count stays at 0.
    EXPECT_TRUE(state.Partitions().empty());
    EXPECT_EQ(state.Reboots(), 0);
}

// The cut text itself is left out, so a row cut at "OKAY" expects the output to stop right before
// the success word. The last row lists two devices but expects the transcript for one, because the
// hold starts after the first line.
INSTANTIATE_TEST_SUITE_P(
    Directive, Hangs,
    ::testing::Values(
        HangCase{"hang bootloader 0.3",
                 "fastboot\\fastboot flash bootloader .\\fastboot_images\\r58-system.img",
                 "new-flash-ok.txt", "OKAY", "bootloader"},
        HangCase{"style old\nhang system 0.3", kFlashSystem, "old-flash-ok.txt", "OKAY", "system"},
        HangCase{"hang fat 0.3", "fastboot\\fastboot erase fat", "new-erase-ok.txt", "OKAY", "fat"},
        HangCase{"hang reboot 0.3", "fastboot\\fastboot reboot", "new-reboot.txt", "OKAY",
                 "reboot"},
        HangCase{"style old\nhang reboot 0.3", "fastboot\\fastboot reboot", "old-reboot.txt",
                 "\nfinished", "reboot"},
        HangCase{"hang devices 0.3", "fastboot\\fastboot devices", "devices-one.txt", "",
                 "devices"},
        HangCase{"devices two\nhang devices 0.3", "fastboot\\fastboot devices", "devices-one.txt",
                 "", "devices"}));

// Neither call names the hang's target, and the refused write must not count as a stall either.
// The two log entries prove that both calls reached the simulator, so the empty hold list is not
// just the result of nothing having run.
TEST_F(SimulatorTest, CallsThatDoNotStallLeaveNoHoldRecord) {
    m_folder.WriteScenario("hang system 0.3\nfail kernel");
    RunLine(kFlashKernel);
    RunLine("fastboot\\fastboot devices");
    EXPECT_EQ(m_folder.HoldRecords(), std::vector<std::string>{});
    EXPECT_EQ(m_folder.CallLog().size(), 2u);
}

// ---- nul, large: output that tests the runner's reading --------------------------------

class ClientStyles : public SimulatorTest, public ::testing::WithParamInterface<const char*> {};

// A healthy run in the same client style gives the baseline, so the expected text is that run
// minus its closing line and needs no fixture.
TEST_P(ClientStyles, NulCostsTheClosingLineButNotTheWrite) {
    const std::string style = GetParam();
    m_folder.WriteScenario(style);
    const std::string healthy = Lf(RunLine(kFlashKernel));
    m_folder.WriteScenario(style + "\nnul kernel");
    const std::string output = Lf(RunLine(kFlashKernel));

    EXPECT_EQ(output.find('\0'), std::string::npos);
    // The two runs take different times, so both sides are masked before they are compared.
    EXPECT_EQ(MaskTimes(output), MaskTimes(WithoutClosingLine(healthy)));
    fastboot::ConsoleCommandRunner runner;
    // The verdict comes from the console text, so losing the line with the success word makes the
    // step fail even though the device took the image.
    EXPECT_EQ(fastboot::FastbootSteps(runner).FlashKernel(".\\fastboot_images\\"), -1)
        << "the success word came through the NUL";
    EXPECT_EQ(m_folder.State().Partitions().at("kernel"), m_folder.Expected("r58-kernel"));
}

// Compares three pieces with a healthy run: the opening lines, the amount of added text and the
// closing line.
TEST_P(ClientStyles, LargeAddsProgressBeforeTheClosingLine) {
    const std::string style = GetParam();
    m_folder.WriteScenario(style);
    const std::string healthy = Lf(RunLine(kFlashSystem));
    m_folder.WriteScenario(style + "\nlarge system 5000");
    const std::string output = Lf(RunLine(kFlashSystem));

    ASSERT_GE(output.size(), healthy.size() + 5000);
    // The surplus may be 5000 to 5099 characters, which leaves room for the progress to end on a
    // whole line.
    EXPECT_LT(output.size(), healthy.size() + 5100) << "far more than asked for";
    // The cut is made before masking and by the healthy run's length, so it relies on the timings
    // having the same width in both runs.
    EXPECT_EQ(MaskTimes(output.substr(0, WithoutClosingLine(healthy).size())),
              MaskTimes(WithoutClosingLine(healthy)));
    EXPECT_EQ(MaskTimes(ClosingLine(output)), MaskTimes(ClosingLine(healthy)));
    EXPECT_EQ(fastboot::JudgeStepOutput(output.c_str()), 0) << "no success word after the progress";
}

// The single line of this listing is also its closing line, so the NUL takes all of it and
// QueryDevices returns empty text. The device still counts the poll, because the listing was asked
// for.
TEST_P(ClientStyles, NulInTheListingHidesTheDevice) {
    m_folder.WriteScenario(std::string(GetParam()) + "\nnul devices");
    fastboot::ConsoleCommandRunner runner;
    EXPECT_EQ(fastboot::FastbootSteps(runner).QueryDevices(), CString());
    EXPECT_EQ(m_folder.State().Polls(), 1);
}

// Test names may hold just letters, digits and underscores, so "style new" with its space needs a
// replacement. The names go by index, so they have to follow the order of the values.
INSTANTIATE_TEST_SUITE_P(Directive, ClientStyles, ::testing::Values("style new", "style old"),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "NewClient" : "OldClient");
                         });

// ---- the scenario file itself, and command lines the simulator does not take ----------

struct ErrorCase {
    const char* pszScenario;
    std::string commandLine;
    const char* pszOutput;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << '"' << c.pszScenario << '"'; }

class Errors : public SimulatorTest, public ::testing::WithParamInterface<ErrorCase> {};

// Compares the complete output, so no extra line, and with it no success word, can slip in beside
// the message.
TEST_P(Errors, AreReportedWithoutASuccessWord) {
    m_folder.WriteScenario(GetParam().pszScenario);
    EXPECT_EQ(Lf(RunLine(GetParam().commandLine)), GetParam().pszOutput);
    EXPECT_TRUE(m_folder.State().Partitions().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Directive, Errors,
    ::testing::Values(
        ErrorCase{"", "fastboot\\fastboot oem unlock", "fastboot: usage: unknown command oem\n"},
        ErrorCase{"", "fastboot\\fastboot flash kernel",
                  "fastboot: usage: wrong number of arguments for flash\n"},
        ErrorCase{"", "fastboot\\fastboot", "fastboot: usage: no command\n"},
        ErrorCase{"style old\nstyle ancient", kFlashKernel,
                  "fastboot: error: scenario.txt line 2: expected \"style old|new\"\n"},
        ErrorCase{"# slow kernel\nhang kernel soon", kFlashKernel,
                  "fastboot: error: scenario.txt line 2: expected \"hang <target> <seconds>\"\n"},
        ErrorCase{"style old\nhang kernel inf", kFlashKernel,
                  "fastboot: error: scenario.txt line 2: expected \"hang <target> <seconds>\"\n"},
        ErrorCase{"absent -1", "fastboot\\fastboot devices",
                  "fastboot: error: scenario.txt line 1: expected \"absent <count>\"\n"},
        ErrorCase{"reboot-state", "fastboot\\fastboot devices",
                  "fastboot: error: scenario.txt line 1: expected \"reboot-state <word>\"\n"},
        ErrorCase{"flash kernel", kFlashKernel,
                  "fastboot: error: scenario.txt line 1: unknown directive \"flash\"\n"},
        ErrorCase{"device usb:1-2\ndevice usb:1-2", "fastboot\\fastboot -s usb:1-2 reboot",
                  "fastboot: error: scenario.txt line 2: usb:1-2 is already a device, on line "
                  "1\n"}));

// Both directives have to survive the surrounding noise: the indented one with a trailing comment
// and the one that ends in CR LF.
TEST_F(SimulatorTest, ScenarioTakesCommentsBlankLinesAndWindowsLineEnds) {
    m_folder.WriteScenario("# the vendor's client\r\n\r\n   style old   # old\r\nfail kernel\r\n");
    const std::string output = Lf(RunLine(kFlashKernel));
    // Searching backwards from position 0 tests for a prefix. The opening in this form shows that
    // "style old" was understood.
    EXPECT_EQ(output.rfind("sending 'kernel'", 0), 0u) << output;
    EXPECT_NE(output.find("FAILED (remote: partition write failed)"), std::string::npos) << output;
}

}  // namespace
}  // namespace simulator_tests
