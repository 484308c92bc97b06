// Which listed device the bench takes and which it leaves alone, listing by listing.
#include "cli/bench_taking.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using cli::BenchPorts;
using cli::SortListing;

const char* const kTwoInFastbootMode =
    "SMDKEXYNOS-            fastboot usb:1-1\n"
    "SMDKEXYNOS-            fastboot usb:1-2\n";

TEST(BenchTakingTest, EveryTavikQmInFastbootModeGoesToThePortsRule) {
    // A fresh BenchPorts has no run under way, so no listed path is held back and both reach the
    // ports rule in listing order.
    const cli::SortedListing sorted = SortListing(kTwoInFastbootMode, BenchPorts());
    EXPECT_EQ(sorted.inFastbootMode, (std::vector<std::string>{"usb:1-1", "usb:1-2"}));
    EXPECT_TRUE(sorted.alone.empty());
}

TEST(BenchTakingTest, APortWhoseRunIsUnderWayIsThatRunsHoweverItIsListed) {
    BenchPorts ports;
    // The returned paths are not needed here: the call is made because it takes usb:1-1. Ended is
    // never called for it, so the port stays in use for both listings sorted below.
    ports.Listing({"usb:1-1"}, BenchPorts::Clock::time_point() + std::chrono::hours(1));
    EXPECT_EQ(SortListing(kTwoInFastbootMode, ports).inFastbootMode,
              std::vector<std::string>{"usb:1-2"});
    // Without the run, a Tavik QM listed in another mode would be named as left alone, as the
    // another_mode case below shows. The run under way keeps it out of both results.
    const cli::SortedListing offline =
        SortListing("SMDKEXYNOS-            offline usb:1-1\n", ports);
    EXPECT_TRUE(offline.inFastbootMode.empty());
    EXPECT_TRUE(offline.alone.empty());
}

TEST(BenchTakingTest, ADeviceOfAnotherKindIsNeitherTakenNorNamed) {
    const cli::SortedListing sorted =
        SortListing("R58                    fastboot usb:1-1\n", BenchPorts());
    EXPECT_TRUE(sorted.inFastbootMode.empty());
    EXPECT_TRUE(sorted.alone.empty());
}

// One listing line and what is expected of it. The path is the key under which the device is left
// alone, empty when the listing gives none; note and ending are the two texts kept for it.
struct AloneCase {
    const char* name;
    const char* listing;
    const char* path;
    const char* note;
    const char* ending;
};

class BenchLeftAloneTest : public ::testing::TestWithParam<AloneCase> {};

TEST_P(BenchLeftAloneTest, IsNamedWithWhatToDo) {
    const AloneCase& c = GetParam();
    const cli::SortedListing sorted = SortListing(c.listing, BenchPorts());
    EXPECT_TRUE(sorted.inFastbootMode.empty());
    // Stops the test here when nothing was left alone, since begin() below must not be
    // dereferenced on an empty container.
    ASSERT_EQ(sorted.alone.size(), 1u);
    EXPECT_EQ(sorted.alone.begin()->first, c.path);
    EXPECT_EQ(sorted.alone.begin()->second, (cli::LeftAlone{c.note, c.ending}));
}

// The name of each case becomes part of the test's name, so it has to be unique and made of
// letters, digits and underscores. The no_usb_path listing separates its columns with a tab where
// the others use spaces, so both have to be parsed.
INSTANTIATE_TEST_SUITE_P(
    Listings, BenchLeftAloneTest,
    ::testing::Values(
        AloneCase{"no_permissions", "no permissions         fastboot usb:1-2\n", "usb:1-2",
                  "usb:1-2: A device is listed as \"no permissions\": this user may not open it, "
                  "so it is left alone. tavik-recovery-cli --install-udev-rule lets the user at "
                  "the seat open it.",
                  "listed as \"no permissions\": this user may not open it, so not flashed; run "
                  "tavik-recovery-cli --install-udev-rule, plug it in again and recover it"},
        AloneCase{"no_usb_path", "SMDKEXYNOS-\tfastboot\n", "",
                  "A Tavik QM is listed without a USB path, so --all cannot select it: this "
                  "fastboot lists no USB paths. Recover it on its own, without --all.",
                  "a Tavik QM listed without a USB path, so not flashed; recover it on its own, "
                  "without --all"},
        AloneCase{"another_mode", "SMDKEXYNOS-            recovery usb:1-3\n", "usb:1-3",
                  "usb:1-3: a Tavik QM listed as \"recovery\", not in fastboot mode, is left "
                  "alone; it is recovered once it is listed in fastboot mode.",
                  "listed as \"recovery\", not in fastboot mode, so not flashed; put it into "
                  "fastboot mode and recover it"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
