// Cleaning the device listing: the word "fastboot" goes, serial numbers stay.
#include <gtest/gtest.h>

#include "fastboot/fastboot_steps.h"
#include "tests/support/fakes.h"

namespace {

// Feeds raw listings to CleanDeviceList and compares the whole cleaned text, so leftover white
// space counts as a difference.
struct Case {
    const char* name;
    std::string listing;
    std::string cleaned;
};

class CleanDeviceListTest : public ::testing::TestWithParam<Case> {};

TEST_P(CleanDeviceListTest, LeavesOnlyTheSerials) {
    EXPECT_EQ(fastboot::CleanDeviceList(CString(GetParam().listing)).str(), GetParam().cleaned);
}

// The word is removed in a single pass: taking it out of "fastfastbootboot" joins a new
// "fastboot", which stays. White space goes from the end of the whole text only, so with two
// devices the tab before the inner newline remains. Capitals matter: "Fastboot" is kept.
INSTANTIATE_TEST_SUITE_P(
    Listings, CleanDeviceListTest,
    ::testing::Values(Case{"captured", testing_support::Fixture("devices-one.txt"), "SMDKEXYNOS-"},
                      Case{"crlf", "SMDKEXYNOS-\tfastboot\r\n", "SMDKEXYNOS-"},
                      Case{"word_inside_serial", "SMDKEXYNOS-fastboot\tfastboot\n", "SMDKEXYNOS-"},
                      Case{"two_devices", "SMDKEXYNOS-\tfastboot\nR58QN0001\tfastboot\n",
                           "SMDKEXYNOS-\t\nR58QN0001"},
                      Case{"one_pass_only", "fastfastbootboot", "fastboot"},
                      Case{"only_word_and_space", " \tfastboot\r\n\v\f", ""},
                      Case{"case_sensitive", "SMDKEXYNOS-\tFastboot\n", "SMDKEXYNOS-\tFastboot"},
                      Case{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
