// A hold of any finite length sleeps in steps the clock can hold: a huge one neither
// overflows into no sleep at all nor into a negative one.
#include "simulator/hold.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace std::chrono_literals;

struct SleepCase {
    double secondsLeft;
    std::chrono::nanoseconds next;
};

void PrintTo(const SleepCase& c, std::ostream* out) { *out << c.secondsLeft << " s left"; }

class NextSleep : public ::testing::TestWithParam<SleepCase> {};

TEST_P(NextSleep, IsWhatIsLeftUpToAnHour) {
    EXPECT_EQ(simulator::NextSleep(GetParam().secondsLeft), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(Hold, NextSleep,
                         ::testing::Values(SleepCase{0.3, 300ms}, SleepCase{1e-10, 1ns},
                                           SleepCase{0, 0ns}, SleepCase{-2, 0ns},
                                           SleepCase{3600, 1h}, SleepCase{7200.5, 1h},
                                           SleepCase{1e30, 1h},
                                           SleepCase{std::numeric_limits<double>::max(), 1h}));

}  // namespace
