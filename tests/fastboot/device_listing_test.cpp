// Reading device listings of both client generations, short and long, with and without access.
#include "fastboot/device_listing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/fakes.h"

namespace {

using fastboot::ListedDevice;

// Feeds listing texts to the parser and to the two yes-or-no questions asked of a listing. The
// first table gives the devices expected from each text, and the answer about inaccessible devices
// is worked out from that same table. The second table asks whether a listing shows the wanted
// board and nothing else, which is stricter than finding its name somewhere. This message stands
// where the serial would be, and it contains spaces and semicolons, so a row cannot simply be
// split at its first space.
constexpr const char* kNewNoPermissions =
    "no permissions (user in plugdev group; are your udev rules wrong?); see "
    "[http://developer.android.com/tools/device.html]";

struct Case {
    const char* name;
    std::string listing;
    // In listing order: serial, access, path and state. The state is written out only where the
    // row's state word is not "fastboot".
    std::vector<ListedDevice> devices;
};

class DeviceListingTest : public ::testing::TestWithParam<Case> {};

TEST_P(DeviceListingTest, NamesEachDeviceItsPathAndAccess) {
    const Case& c = GetParam();
    EXPECT_EQ(fastboot::ParseDeviceListing(CString(c.listing)), c.devices);
    // Derived from the expected devices, so every case also checks that both functions agree; an
    // empty list gives false.
    const bool anyInaccessible = std::any_of(c.devices.begin(), c.devices.end(),
                                             [](const ListedDevice& d) { return !d.accessible; });
    EXPECT_EQ(fastboot::ListsInaccessibleDevice(CString(c.listing)), anyInaccessible);
}

// A row without permissions keeps its path but has an empty serial, since the message is no name.
// In the padded long form the state word starts after 23 characters: 11 of "SMDKEXYNOS-" and 12
// spaces. The 26-character serial runs past that and leaves a single space, so reading at a fixed
// column would cut it. An offline or unauthorized device still counts as accessible; only the
// no-permissions text clears that flag.
INSTANTIATE_TEST_SUITE_P(
    Listings, DeviceListingTest,
    ::testing::Values(
        Case{"captured_short",
             testing_support::Fixture("devices-one.txt"),
             {{"SMDKEXYNOS-", true, ""}}},
        Case{"empty", "", {}}, Case{"blank_lines_only", "\r\n\n  \n", {}},
        Case{"short_crlf_two",
             "SMDKEXYNOS-\tfastboot\r\nR58QN0001\tfastboot\r\n",
             {{"SMDKEXYNOS-", true, ""}, {"R58QN0001", true, ""}}},
        Case{"long_with_paths",
             "SMDKEXYNOS-            fastboot usb:1-2\nSMDKEXYNOS-            fastboot usb:3-1.4\n",
             {{"SMDKEXYNOS-", true, "usb:1-2"}, {"SMDKEXYNOS-", true, "usb:3-1.4"}}},
        Case{"long_without_path",
             "SMDKEXYNOS-            fastboot\r\n",
             {{"SMDKEXYNOS-", true, ""}}},
        Case{"long_serial_past_the_padding",
             "0123456789ABCDEF0123456789 fastboot usb:2-1\n",
             {{"0123456789ABCDEF0123456789", true, "usb:2-1"}}},
        Case{"new_no_permissions_short",
             std::string(kNewNoPermissions) + "\tfastboot\n",
             {{"", false, ""}}},
        Case{"new_no_permissions_long",
             std::string(kNewNoPermissions) + " fastboot usb:1-2\n",
             {{"", false, "usb:1-2"}}},
        Case{"old_no_permissions_short", "no permissions\tfastboot\n", {{"", false, ""}}},
        Case{"old_no_permissions_long",
             "no permissions         fastboot usb:3-1.4\n",
             {{"", false, "usb:3-1.4"}}},
        Case{"mixed",
             "SMDKEXYNOS-            fastboot usb:1-1\nno permissions         fastboot usb:1-2\n",
             {{"SMDKEXYNOS-", true, "usb:1-1"}, {"", false, "usb:1-2"}}},
        Case{"serial_that_only_mentions_permissions",
             "R58 no permissions\tfastboot\n",
             {{"R58 no permissions", true, ""}}},
        // Only "fastboot" is fastboot mode; the state word is read in both forms.
        Case{"states_long",
             "SMDKEXYNOS-            offline usb:1-1\nSMDKEXYNOS-            unauthorized "
             "usb:1-2\nSMDKEXYNOS-            recovery usb:1-3\n",
             {{"SMDKEXYNOS-", true, "usb:1-1", "offline"},
              {"SMDKEXYNOS-", true, "usb:1-2", "unauthorized"},
              {"SMDKEXYNOS-", true, "usb:1-3", "recovery"}}},
        Case{"states_short",
             "SMDKEXYNOS-\tsideload\r\nSMDKEXYNOS-\tbootloader\r\n",
             {{"SMDKEXYNOS-", true, "", "sideload"}, {"SMDKEXYNOS-", true, "", "bootloader"}}},
        Case{"unknown_serial",
             "????????????           fastboot usb:1-7\n",
             {{"????????????", true, "usb:1-7"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BoardCase {
    const char* name;
    std::string listing;
    bool bBoard;  // the listing passes for the board, and the run starts
};

class ListsOnlyTest : public ::testing::TestWithParam<BoardCase> {};

// The board's name is compared with its capitals and its closing hyphen, so "smdkexynos-" does not
// pass.
TEST_P(ListsOnlyTest, PassesForTheBoardOnlyWhenItIsListedAlone) {
    EXPECT_EQ(fastboot::ListsOnly(CString(GetParam().listing), "SMDKEXYNOS-"), GetParam().bBoard);
}

// Comparing the cleaned text alone would not be enough. "SMDKEXYNOS-\nfastboot" loses the word and
// then the trailing newline, which leaves exactly the board's name, yet two lines were listed and
// the answer must be false. The long form is refused even for the right board, so the listing
// checked here has to be the short one.
INSTANTIATE_TEST_SUITE_P(
    Listings, ListsOnlyTest,
    ::testing::Values(
        BoardCase{"captured", testing_support::Fixture("devices-one.txt"), true},
        BoardCase{"crlf", "SMDKEXYNOS-\tfastboot\r\n", true},
        // A serial loses the word wherever it stands.
        BoardCase{"word_inside_serial", "SMDKEXYNOS-fastboot\tfastboot\n", true},
        BoardCase{"empty", "", false}, BoardCase{"other_board", "R58QN0001\tfastboot\n", false},
        BoardCase{"other_capitals", "smdkexynos-\tfastboot\n", false},
        BoardCase{"no_permissions", std::string(kNewNoPermissions) + "\tfastboot\n", false},
        BoardCase{"long_with_path", "SMDKEXYNOS-            fastboot usb:1-2\n", false},
        BoardCase{"two_boards", "SMDKEXYNOS-\tfastboot\nSMDKEXYNOS-\tfastboot\n", false},
        // Found by fuzzing: a second line that cleans away to nothing.
        BoardCase{"second_line_only_the_word", "SMDKEXYNOS-\nfastboot", false},
        BoardCase{"second_device_named_fastboot", "SMDKEXYNOS-\tfastboot\nfastboot\tfastboot\n",
                  false},
        // Found by fuzzing: a device named "fastboot" whose state column reads the board's name.
        BoardCase{"board_name_as_state_tab", "fastboot\tSMDKEXYNOS-", false},
        BoardCase{"board_name_as_state_vtab", "fastboot\vSMDKEXYNOS-", false},
        BoardCase{"board_name_as_state_space", "fastboot SMDKEXYNOS-", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
