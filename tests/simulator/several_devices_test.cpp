// Several devices, each on its own USB path: how the listings of both client generations
// show them, how -s picks one, and that each keeps its own state, faults and reboots.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <sstream>

#include "fastboot/device_listing.h"
#include "fastboot/fastboot_steps.h"
#include "tests/simulator/console_text.h"
#include "tests/simulator/platform_expectations.h"
#include "tests/simulator/simulator_folder.h"
#include "tests/support/wait_until.h"

namespace simulator_tests {
namespace {

const std::string kFastboot = "fastboot\\fastboot ";
const std::string kFlashKernel = "flash kernel .\\fastboot_images\\r58-kernel";
const std::string kNewNoPermissions =
    "no permissions (user in plugdev group; are your udev rules wrong?); see "
    "[http://developer.android.com/tools/device.html]";
const std::string kThree = "device usb:1-1\ndevice usb:1-2 R58QN0002\ndevice usb:2-1.4\n";
const std::vector<std::string> kThreePaths = {"usb:1-1", "usb:1-2", "usb:2-1.4"};

// The listing as the tool reads it: "SERIAL@PATH" per device, "!" for a serial it may not
// see, separated by spaces.
std::string Read(const std::string& strListing) {
    std::string text;
    for (const fastboot::ListedDevice& device : fastboot::ParseDeviceListing(strListing.c_str())) {
        if (!text.empty()) text += ' ';
        text += (device.accessible ? device.serial : "!") + "@" + device.usbPath;
    }
    return text;
}

// The USB paths of a long listing, separated by spaces.
std::string Paths(const std::string& strListing) {
    std::string text;
    for (const fastboot::ListedDevice& device : fastboot::ParseDeviceListing(strListing.c_str())) {
        text += (text.empty() ? "" : " ") + device.usbPath;
    }
    return text;
}

bool HasDeviceLines(const std::string& strScenario) {
    return strScenario.find("device usb:") != std::string::npos;
}

// A device's state: its own folder when the scenario has device lines, else the one state.
simulator::DeviceState StateOf(const SimulatorFolder& folder, const std::string& strScenario,
                               const std::string& strUsbPath) {
    return HasDeviceLines(strScenario) ? folder.State(strUsbPath) : folder.State();
}

// ---- listings ----------------------------------------------------------------------

struct ListingCase {
    std::string scenario;
    const char* pszArgs;
    std::string listing;  // what the client prints
    const char* pszRead;  // what the tool reads of it
};

void PrintTo(const ListingCase& c, std::ostream* out) {
    *out << '"' << c.scenario << "\" " << c.pszArgs;
}

class ListingLayouts : public SimulatorTest, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(ListingLayouts, ShowEveryPresentDeviceAsTheClientDoes) {
    const ListingCase& c = GetParam();
    m_folder.WriteScenario(c.scenario);
    const std::string output = Lf(RunLine(kFastboot + c.pszArgs));
    EXPECT_EQ(output, c.listing);
    EXPECT_EQ(Read(output), c.pszRead);
}

const std::string kThreeLong =
    "SMDKEXYNOS-            fastboot usb:1-1\n"
    "R58QN0002              fastboot usb:1-2\n"
    "SMDKEXYNOS-            fastboot usb:2-1.4\n";
const char* const kThreeRead = "SMDKEXYNOS-@usb:1-1 R58QN0002@usb:1-2 SMDKEXYNOS-@usb:2-1.4";

INSTANTIATE_TEST_SUITE_P(
    SeveralDevices, ListingLayouts,
    ::testing::Values(
        ListingCase{"", "devices -l", "SMDKEXYNOS-            fastboot usb:1-1\n",
                    "SMDKEXYNOS-@usb:1-1"},
        ListingCase{"style old", "devices -l", "SMDKEXYNOS-            fastboot usb:1-1\n",
                    "SMDKEXYNOS-@usb:1-1"},
        ListingCase{"devices two", "devices -l",
                    "SMDKEXYNOS-            fastboot usb:1-1\n"
                    "SMDKEXYNOS-2           fastboot usb:1-2\n",
                    "SMDKEXYNOS-@usb:1-1 SMDKEXYNOS-2@usb:1-2"},
        ListingCase{"devices other", "devices -l", "R58QN0001              fastboot usb:1-1\n",
                    "R58QN0001@usb:1-1"},
        ListingCase{kThree, "devices",
                    "SMDKEXYNOS-\tfastboot\nR58QN0002\tfastboot\nSMDKEXYNOS-\tfastboot\n",
                    "SMDKEXYNOS-@ R58QN0002@ SMDKEXYNOS-@"},
        ListingCase{kThree, "devices -l", kThreeLong, kThreeRead},
        ListingCase{kThree, "-l devices", kThreeLong, kThreeRead},
        ListingCase{"style old\n" + kThree, "devices -l", kThreeLong, kThreeRead},
        // The listing is never narrowed by -s.
        ListingCase{kThree, "-s usb:1-2 devices -l", kThreeLong, kThreeRead},
        ListingCase{"style old\n" + kThree, "-s R58QN0002 devices",
                    "SMDKEXYNOS-\tfastboot\nR58QN0002\tfastboot\nSMDKEXYNOS-\tfastboot\n",
                    "SMDKEXYNOS-@ R58QN0002@ SMDKEXYNOS-@"},
        ListingCase{"no-permissions", "devices", kNewNoPermissions + "\tfastboot\n", "!@"},
        // A device in another mode shows its state word where "fastboot" stands.
        ListingCase{"device usb:1-1\nstate offline\ndevice usb:1-2\nstate recovery\n", "devices -l",
                    "SMDKEXYNOS-            offline usb:1-1\n"
                    "SMDKEXYNOS-            recovery usb:1-2\n",
                    "SMDKEXYNOS-@usb:1-1 SMDKEXYNOS-@usb:1-2"},
        ListingCase{"state unauthorized", "devices", "SMDKEXYNOS-\tunauthorized\n", "SMDKEXYNOS-@"},
        ListingCase{"no-permissions", "devices -l", kNewNoPermissions + " fastboot usb:1-1\n",
                    "!@usb:1-1"},
        ListingCase{"style old\nno-permissions", "devices", "no permissions\tfastboot\n", "!@"},
        ListingCase{"style old\nno-permissions", "devices -l",
                    "no permissions         fastboot usb:1-1\n", "!@usb:1-1"},
        ListingCase{
            "device usb:1-1\nno-permissions\ndevice usb:1-2\n", "devices -l",
            kNewNoPermissions + " fastboot usb:1-1\n" + "SMDKEXYNOS-            fastboot usb:1-2\n",
            "!@usb:1-1 SMDKEXYNOS-@usb:1-2"},
        ListingCase{"style old\ndevice usb:1-1\ndevice usb:1-2\nno-permissions\n", "devices",
                    "SMDKEXYNOS-\tfastboot\nno permissions\tfastboot\n", "SMDKEXYNOS-@ !@"}));

TEST_F(SimulatorTest, ListingStallsAtTheDeviceThatHangsIt) {
    m_folder.WriteScenario("device usb:1-1\ndevice usb:1-2\nhang devices 0.3\ndevice usb:1-3\n");
    EXPECT_EQ(Lf(RunLine(kFastboot + "devices -l")),
              "SMDKEXYNOS-            fastboot usb:1-1\n"
              "SMDKEXYNOS-            fastboot usb:1-2\n");
    ASSERT_EQ(m_folder.HoldRecords().size(), 1u);
    EXPECT_EQ(m_folder.HoldRecords()[0].rfind("devices 0.3 ", 0), 0u) << m_folder.HoldRecords()[0];
    // The device past the stall counted the listing too.
    EXPECT_EQ(m_folder.State("usb:1-3").Polls(), 1);
}

// ---- presence: hot-plug and reboots, each device on its own path ----------------------

struct PresenceCase {
    std::string scenario;
    // "reboot PATH" reboots that device through -s; any other step is the paths the next
    // `devices -l` lists.
    std::vector<std::string> steps;
    std::vector<std::string> paths;  // every device of the scenario
};

void PrintTo(const PresenceCase& c, std::ostream* out) { *out << '"' << c.scenario << '"'; }

class PathPresence : public SimulatorTest, public ::testing::WithParamInterface<PresenceCase> {};

TEST_P(PathPresence, FollowsEachDevicesListingsAndReboots) {
    const PresenceCase& c = GetParam();
    m_folder.WriteScenario(c.scenario);
    int nListings = 0;
    std::map<std::string, int> reboots;
    for (const std::string& step : c.steps) {
        if (step.rfind("reboot ", 0) == 0) {
            const std::string path = step.substr(7);
            const std::string output = Lf(RunLine(kFastboot + "-s " + path + " reboot"));
            EXPECT_NE(output.find("inished"), std::string::npos) << path << ":\n" << output;
            ++reboots[path];
            continue;
        }
        ++nListings;
        EXPECT_EQ(Paths(Lf(RunLine(kFastboot + "devices -l"))), step) << "listing " << nListings;
    }
    // Every device counts every listing, and only its own reboots.
    for (const std::string& path : c.paths) {
        const simulator::DeviceState state = StateOf(m_folder, c.scenario, path);
        EXPECT_EQ(state.Polls(), nListings) << path;
        EXPECT_EQ(state.Reboots(), reboots[path]) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(
    SeveralDevices, PathPresence,
    ::testing::Values(
        PresenceCase{"", {"usb:1-1", "reboot usb:1-1", "", "usb:1-1"}, {"usb:1-1"}},
        // Plugged in after two listings.
        PresenceCase{"device usb:1-1\ndevice usb:1-2\nabsent 2\n",
                     {"usb:1-1", "usb:1-1", "usb:1-1 usb:1-2"},
                     {"usb:1-1", "usb:1-2"}},
        // Each reboot hides only its device, for that device's count, and it comes back on
        // the same path.
        PresenceCase{"device usb:1-1\ndevice usb:1-2\nreboot-absent 2\n",
                     {"usb:1-1 usb:1-2", "reboot usb:1-2", "usb:1-1", "usb:1-1", "usb:1-1 usb:1-2",
                      "reboot usb:1-1", "usb:1-2", "usb:1-1 usb:1-2"},
                     {"usb:1-1", "usb:1-2"}},
        PresenceCase{"style old\ndevice usb:1-1\ndevice usb:1-2\nabsent 3\nreboot-absent 0\n",
                     {"usb:1-1", "reboot usb:1-1", "", "usb:1-1", "usb:1-1 usb:1-2",
                      "reboot usb:1-2", "usb:1-1 usb:1-2"},
                     {"usb:1-1", "usb:1-2"}},
        // A device the user may not open is listed, and plugged in late like any other.
        PresenceCase{"device usb:1-1\nno-permissions\nabsent 1\ndevice usb:1-2\n",
                     {"usb:1-2", "usb:1-1 usb:1-2"},
                     {"usb:1-1", "usb:1-2"}}));

// ---- selection with -s ----------------------------------------------------------------

struct SelectionCase {
    std::string scenario;
    const char* pszSelection;  // the words ahead of the command
    const char* pszReceiver;   // the device that takes the command; empty: none
    const char* pszWaiting;    // what the client prints when no device takes it
};

void PrintTo(const SelectionCase& c, std::ostream* out) {
    *out << '"' << c.scenario << "\" " << c.pszSelection;
}

class Selection : public SimulatorTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(Selection, SendsTheCommandToTheOneDeviceNamed) {
    const SelectionCase& c = GetParam();
    m_folder.WriteScenario(c.scenario);
    const std::string output = Lf(RunLine(kFastboot + c.pszSelection + kFlashKernel));
    if (*c.pszReceiver) {
        EXPECT_EQ(fastboot::JudgeStepOutput(output.c_str()), 0) << output;
    } else {
        EXPECT_EQ(output, c.pszWaiting);
    }
    for (const std::string& path : kThreePaths) {
        // Without device lines there is no device but the one at usb:1-1.
        if (!HasDeviceLines(c.scenario) && path != "usb:1-1") continue;
        const simulator::DeviceState state = StateOf(m_folder, c.scenario, path);
        if (path == c.pszReceiver) {
            ASSERT_EQ(state.Partitions().count("kernel"), 1u) << path;
            EXPECT_EQ(state.Partitions().at("kernel"), m_folder.Expected("r58-kernel"));
        } else {
            EXPECT_EQ(state.Partitions().count("kernel"), 0u) << path;
        }
    }
}

const std::string kFirstLocked =
    "device usb:1-1\nno-permissions\ndevice usb:1-2\ndevice usb:2-1.4\n";

INSTANTIATE_TEST_SUITE_P(
    SeveralDevices, Selection,
    ::testing::Values(
        SelectionCase{kThree, "-s usb:1-2 ", "usb:1-2", ""},
        SelectionCase{"style old\n" + kThree, "-s usb:2-1.4 ", "usb:2-1.4", ""},
        SelectionCase{kThree, "-s R58QN0002 ", "usb:1-2", ""},
        SelectionCase{"style old\n" + kThree, "-s R58QN0002 ", "usb:1-2", ""},
        // A serial that several devices share names the first of them.
        SelectionCase{kThree, "-s SMDKEXYNOS- ", "usb:1-1", ""},
        SelectionCase{kThree, "", "usb:1-1", ""},
        // A device the user may not open is passed over, or waited for when named.
        SelectionCase{kFirstLocked, "-s SMDKEXYNOS- ", "usb:1-2", ""},
        SelectionCase{kFirstLocked, "", "usb:1-2", ""},
        SelectionCase{kFirstLocked, "-s usb:1-1 ", "", "< waiting for usb:1-1 >\n"},
        SelectionCase{"no-permissions", "", "", "< waiting for any device >\n"},
        SelectionCase{"style old\nno-permissions", "", "", "< waiting for device >\n"},
        SelectionCase{kThree, "-s usb:1-9 ", "", "< waiting for usb:1-9 >\n"},
        SelectionCase{"style old\n" + kThree, "-s usb:1-9 ", "", "< waiting for device >\n"},
        // Without device lines the one device is at usb:1-1.
        SelectionCase{"", "-s usb:1-1 ", "usb:1-1", ""},
        SelectionCase{"", "-s usb:1-2 ", "", "< waiting for usb:1-2 >\n"}));

// ---- each device's own faults and state -----------------------------------------------

class DeviceFaults : public SimulatorTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DeviceFaults, StayWithTheirDevice) {
    m_folder.WriteScenario(std::string(GetParam()) +
                           "\ndevice usb:1-1\n"
                           "device usb:1-2\nfail kernel\nhang fat 0.3\n"
                           "device usb:1-3\nnul kernel\n");
    struct Expectation {
        const char* pszPath;
        int nKernelVerdict;
        bool bKernelKept;
        bool bFatErased;
    };
    const Expectation expectations[] = {
        {"usb:1-1", 0, true, true},
        {"usb:1-2", -1, false, false},
        // The NUL costs the closing line, not the write.
        {"usb:1-3", -1, true, true},
    };
    for (const Expectation& e : expectations) {
        const std::string selection = std::string("-s ") + e.pszPath + " ";
        const std::string output = Lf(RunLine(kFastboot + selection + kFlashKernel));
        EXPECT_EQ(fastboot::JudgeStepOutput(output.c_str()), e.nKernelVerdict) << e.pszPath;
        RunLine(kFastboot + selection + "erase fat");
        const simulator::DeviceState state = m_folder.State(e.pszPath);
        EXPECT_EQ(state.Partitions().count("kernel"), e.bKernelKept ? 1u : 0u) << e.pszPath;
        EXPECT_EQ(state.Partitions().count("fat"), e.bFatErased ? 1u : 0u) << e.pszPath;
    }
    ASSERT_EQ(m_folder.HoldRecords().size(), 1u);
    EXPECT_EQ(m_folder.HoldRecords()[0].rfind("fat 0.3 ", 0), 0u) << m_folder.HoldRecords()[0];
}

INSTANTIATE_TEST_SUITE_P(SeveralDevices, DeviceFaults, ::testing::Values("style new", "style old"),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "NewClient" : "OldClient");
                         });

// ---- files -------------------------------------------------------------------------

// Every file under the simulator's folder but the program and the scenario.
std::vector<std::string> RecordFiles(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).generic_string();
        if (entry.is_regular_file() && name.rfind("fastboot", 0) != 0 && name != "scenario.txt") {
            files.push_back(name);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(SimulatorTest, EachDeviceKeepsItsStateInAFolderNamedForItsPath) {
    m_folder.WriteScenario(kThree);
    RunLine(kFastboot + "-s usb:1-2 erase fat");
    RunLine(kFastboot + "devices -l");

    const std::vector<std::string> expected = {
        "calls.log",
        "state/usb_1-1.lock",
        "state/usb_1-1/device.txt",
        "state/usb_1-1/partitions.txt",
        "state/usb_1-2.lock",
        "state/usb_1-2/device.txt",
        "state/usb_1-2/partitions.txt",
        "state/usb_2-1.4.lock",
        "state/usb_2-1.4/device.txt",
        "state/usb_2-1.4/partitions.txt",
    };
    EXPECT_EQ(RecordFiles(m_folder.Root() / "fastboot"), expected);
    EXPECT_EQ(m_folder.State("usb:1-2").Partitions().count("fat"), 1u);
    // One call log for all, each line as received, so a device's calls are those naming it.
    const std::vector<std::string> calls = {
        ExpectedCallLine(
            {"fastboot\\fastboot -s usb:1-2 erase fat ", "fastboot/fastboot -s usb:1-2 erase fat"}),
        ExpectedCallLine({"fastboot\\fastboot devices -l ", "fastboot/fastboot devices -l"}),
    };
    EXPECT_EQ(m_folder.CallLog(), calls);
}

TEST_F(SimulatorTest, WithoutDeviceLinesTheOneDeviceKeepsTheSingleStateFiles) {
    m_folder.WriteScenario("fail kernel\nno-permissions\n");
    RunLine(kFastboot + "devices -l");
    m_folder.WriteScenario("");
    RunLine(kFastboot + "-s usb:1-1 erase fat");

    const std::vector<std::string> expected = {"calls.log", "state.lock", "state/device.txt",
                                               "state/partitions.txt"};
    EXPECT_EQ(RecordFiles(m_folder.Root() / "fastboot"), expected);
    EXPECT_EQ(m_folder.State().Partitions().count("fat"), 1u);
}

// Calls to several devices run at once, as a bench recovers them; none may lose another's
// record.
TEST_F(SimulatorTest, CallsRunningAtOnceLoseNoRecord) {
    m_folder.WriteScenario(kThree);
    constexpr int kRounds = 8;
    std::deque<testing_support::BoundedThread> threads;
    for (const std::string& path : kThreePaths) {
        threads.emplace_back("the calls to " + path + " to end", [path] {
            for (int i = 0; i < kRounds; ++i) {
                RunLine(kFastboot + "devices -l");
                RunLine(kFastboot + "-s " + path + " erase part" + std::to_string(i));
            }
        });
    }
    for (testing_support::BoundedThread& thread : threads) thread.Join();

    const int nListings = kRounds * static_cast<int>(kThreePaths.size());
    for (const std::string& path : kThreePaths) {
        const simulator::DeviceState state = m_folder.State(path);
        EXPECT_EQ(state.Polls(), nListings) << path;
        EXPECT_EQ(state.Partitions().size(), static_cast<std::size_t>(kRounds)) << path;
    }
    EXPECT_EQ(m_folder.CallLog().size(), static_cast<std::size_t>(2 * nListings));
}

// ---- coming and going ----------------------------------------------------------------

struct ComingCase {
    const char* pszScenario;     // the device at usb:1-1; usb:1-2 is a plain device beside it
    const char* pszListedAfter;  // '+' listed, '-' not, in each of 4 listings after 2 reboots
    int reboots;                 // its reboots counted after them: 0 for a fresh device
};

void PrintTo(const ComingCase& c, std::ostream* out) { *out << '"' << c.pszScenario << '"'; }

class ComingAndGoing : public SimulatorTest, public ::testing::WithParamInterface<ComingCase> {};

// A command to one device neither waits for nor touches another device's state: a listing
// takes every device, a command only its own.
TEST_P(ComingAndGoing, AfterItsFinalRebootADeviceComesBackStaysAwayOrMakesWay) {
    const ComingCase& c = GetParam();
    m_folder.WriteScenario(std::string("device usb:1-1\n") + c.pszScenario + "device usb:1-2\n");
    for (int i = 0; i < 2; ++i) {
        RunLine(kFastboot + "-s usb:1-1 reboot");
        RunLine(kFastboot + "-s usb:1-1 erase fat");
    }
    std::string listed;
    for (int i = 0; i < 4; ++i) {
        listed += Paths(Lf(RunLine(kFastboot + "devices -l"))).find("usb:1-1") == 0 ? '+' : '-';
    }
    EXPECT_EQ(listed, c.pszListedAfter);
    const simulator::DeviceState state = m_folder.State("usb:1-1");
    EXPECT_EQ(state.Reboots(), c.reboots);
    EXPECT_EQ(state.Partitions().count("fat"), c.reboots == 0 ? 0u : 1u);
    EXPECT_EQ(m_folder.State("usb:1-2").Polls(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    SeveralDevices, ComingAndGoing,
    ::testing::Values(
        // Its system does not start: back in fastboot mode after one listing.
        ComingCase{"", "-+++", 2}, ComingCase{"stay-away\n", "----", 2},
        // Taken away at once, and a fresh device in its place at the next listing.
        ComingCase{"stay-away\nreplug 0\n", "++++", 0}, ComingCase{"unplug 0\n", "----", 2},
        // Once only: the fresh device is taken away at its next listing, and none follows.
        ComingCase{"unplug 0\nreplug 0 1\n", "+---", 0}, ComingCase{"replug 0\n", "-+++", 2}));

TEST_F(SimulatorTest, ADeviceInAnotherModeTakesNoCommands) {
    m_folder.WriteScenario("device usb:1-1\nstate bootloader\n");
    const std::string output = Lf(RunLine(kFastboot + "-s usb:1-1 erase fat"));
    EXPECT_NE(output.find("< waiting for usb:1-1 >"), std::string::npos) << output;
    EXPECT_TRUE(m_folder.State("usb:1-1").Partitions().empty());
}

}  // namespace
}  // namespace simulator_tests
