// Reading scenario.txt: a hold must be a number of seconds that can end; anything else is
// refused with the line it stands on.
#include "simulator/scenario.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Feeds scenario text straight to ParseScenario, without running any command, and checks either
// the error text or the parsed fields. The first part covers the seconds of a hang, the second the
// device sections and how directives are shared out among them. Error and result travel in one
// ScenarioParse, so a test checks strError first and looks at the scenario when that is empty.
// Error rows compare the complete message, including the line number.
struct HoldCase {
    const char* pszText;
    const char* pszError;  // empty: accepted
    double seconds;        // the hold of "kernel" when accepted
};

void PrintTo(const HoldCase& c, std::ostream* out) { *out << '"' << c.pszText << '"'; }

class HoldSeconds : public ::testing::TestWithParam<HoldCase> {};

// One body serves both outcomes: the error is compared in either case, and an accepted row goes on
// to the stored value.
TEST_P(HoldSeconds, AreAcceptedOnlyWhenFiniteAndNotNegative) {
    const simulator::ScenarioParse parsed = simulator::ParseScenario(GetParam().pszText);
    EXPECT_EQ(parsed.strError, GetParam().pszError);
    // A refused row has no hold to look at, so it ends here.
    if (*GetParam().pszError) return;
    // Fatal, because at() on the next line would throw if the key were missing.
    ASSERT_EQ(parsed.scenario.devices[0].hangSeconds.count("kernel"), 1u);
    EXPECT_EQ(parsed.scenario.devices[0].hangSeconds.at("kernel"), GetParam().seconds);
}

// The parser's message starts at the line number; the "scenario.txt" in front of it on the console
// is not part of strError.
constexpr const char* kLine1 = "line 1: expected \"hang <target> <seconds>\"";
constexpr const char* kLine3 = "line 3: expected \"hang <target> <seconds>\"";

INSTANTIATE_TEST_SUITE_P(
    Scenario, HoldSeconds,
    ::testing::Values(
        HoldCase{"hang kernel inf", kLine1, 0}, HoldCase{"hang kernel infinity", kLine1, 0},
        HoldCase{"hang kernel INF", kLine1, 0}, HoldCase{"hang kernel nan", kLine1, 0},
        HoldCase{"style old\n# slow\nhang kernel -inf", kLine3, 0},
        HoldCase{"style old\n\nhang kernel -0.5", kLine3, 0},
        HoldCase{"hang kernel 1e400", kLine1, 0}, HoldCase{"hang kernel 1e30", "", 1e30},
        HoldCase{"hang kernel 0.25", "", 0.25}, HoldCase{"hang kernel 0", "", 0}));

}  // namespace

namespace {

// ---- device sections ------------------------------------------------------------------

struct SectionErrorCase {
    const char* pszText;
    const char* pszError;
};

void PrintTo(const SectionErrorCase& c, std::ostream* out) { *out << '"' << c.pszText << '"'; }

class DeviceSectionErrors : public ::testing::TestWithParam<SectionErrorCase> {};

// Compares just the message and leaves the scenario alone, since each row here is an error.
TEST_P(DeviceSectionErrors, NameTheLineToMend) {
    EXPECT_EQ(simulator::ParseScenario(GetParam().pszText).strError, GetParam().pszError);
}

INSTANTIATE_TEST_SUITE_P(
    Scenario, DeviceSectionErrors,
    ::testing::Values(
        SectionErrorCase{"device usb:1-2\nfail kernel\n\ndevice usb:1-2",
                         "line 4: usb:1-2 is already a device, on line 1"},
        SectionErrorCase{"style old\nfail kernel\ndevice usb:1-1",
                         "line 3: \"fail\" on line 2 stands before the first device"},
        SectionErrorCase{"no-permissions\ndevice usb:1-1",
                         "line 2: \"no-permissions\" on line 1 stands before the first device"},
        SectionErrorCase{"devices two\ndevice usb:1-1",
                         "line 2: \"devices\" on line 1 stands before the first device"},
        SectionErrorCase{"device usb:1-1\ndevices two",
                         "line 2: \"devices\" is for a scenario without devices"},
        SectionErrorCase{"device 1-2", "line 1: expected \"device usb:<path> [<serial>]\""},
        SectionErrorCase{"device usb:", "line 1: expected \"device usb:<path> [<serial>]\""},
        SectionErrorCase{"device usb:1/2", "line 1: expected \"device usb:<path> [<serial>]\""},
        SectionErrorCase{"device usb:..\\1", "line 1: expected \"device usb:<path> [<serial>]\""},
        SectionErrorCase{"device", "line 1: expected \"device usb:<path> [<serial>]\""},
        SectionErrorCase{"device usb:1-1 A B", "line 1: expected \"device usb:<path> [<serial>]\""},
        SectionErrorCase{"device usb:1-1\nno-permissions please",
                         "line 2: expected \"no-permissions\" alone"}));

// A directive belongs to the nearest device line above it, except "style", which is given inside
// the first section here and still sets the whole scenario.
TEST(DeviceSections, GiveEachDeviceItsOwnDirectivesAndKeepStyleForAll) {
    const simulator::ScenarioParse parsed = simulator::ParseScenario(
        "device usb:1-2\nfail kernel\nstyle old\n"
        "device usb:3-1.2 R58QN0002 # bench port 4\nno-permissions\nreboot-absent 2\nabsent 1\n");
    // Fatal, so that the fields below are not read from a failed parse.
    ASSERT_EQ(parsed.strError, "");
    const simulator::Scenario& scenario = parsed.scenario;
    EXPECT_TRUE(scenario.bDeviceSections);
    EXPECT_EQ(scenario.style, simulator::ClientStyle::kOld);
    ASSERT_EQ(scenario.devices.size(), 2u);

    const simulator::DeviceScenario& first = scenario.devices[0];
    EXPECT_EQ(first.strUsbPath, "usb:1-2");
    // No serial was given for this device, so it has the default one.
    EXPECT_EQ(first.strSerial, "SMDKEXYNOS-");
    EXPECT_EQ(first.refused, std::set<std::string>{"kernel"});
    EXPECT_FALSE(first.bNoPermissions);
    // This section has no reboot-absent line, so 1 is the default and the 2 of the second device
    // has not leaked into it.
    EXPECT_EQ(first.nRebootAbsentListings, 1);

    const simulator::DeviceScenario& second = scenario.devices[1];
    EXPECT_EQ(second.strUsbPath, "usb:3-1.2");
    // The comment behind the serial has to be stripped before the words are counted, or the line
    // would be refused for having too many.
    EXPECT_EQ(second.strSerial, "R58QN0002");
    EXPECT_TRUE(second.refused.empty());
    EXPECT_TRUE(second.bNoPermissions);
    EXPECT_EQ(second.nRebootAbsentListings, 2);
    EXPECT_EQ(second.nAbsentListings, 1);
}

// A scenario without device lines still yields one device, so code reading devices[0] works for
// both forms. "devices other" changes its serial but not its USB path.
TEST(DeviceSections, WithoutThemTheDirectivesShapeTheOneDeviceAtUsb11) {
    const simulator::ScenarioParse parsed =
        simulator::ParseScenario("no-permissions\nfail fat\ndevices other\n");
    ASSERT_EQ(parsed.strError, "");
    EXPECT_FALSE(parsed.scenario.bDeviceSections);
    ASSERT_EQ(parsed.scenario.devices.size(), 1u);
    const simulator::DeviceScenario& device = parsed.scenario.devices[0];
    EXPECT_EQ(device.strUsbPath, "usb:1-1");
    EXPECT_EQ(device.strSerial, "R58QN0001");
    EXPECT_TRUE(device.bNoPermissions);
    EXPECT_EQ(device.refused, std::set<std::string>{"fat"});
}

// The first line would change the serial, so the second has to put back the default as well as set
// the listing; otherwise half of the earlier directive would remain.
TEST(DeviceSections, TheLastListingDirectiveWinsWhole) {
    const simulator::Scenario scenario =
        simulator::ParseScenario("devices other\ndevices none\n").scenario;
    EXPECT_EQ(scenario.listing, simulator::Listing::kNone);
    EXPECT_EQ(scenario.devices[0].strSerial, "SMDKEXYNOS-");
}

}  // namespace
