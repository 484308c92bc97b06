// --wait as both the single run and the bench keep it: each wait has the whole limit, counted
// from when it was first seen.
#include "cli/wait_deadline.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using cli::WaitDeadline;

const WaitDeadline::Clock::time_point kStart = WaitDeadline::Clock::time_point() + 1h;

TEST(WaitDeadlineTest, AWaitIsOverOnceItHasLastedTheLimit) {
    WaitDeadline deadline(5);
    EXPECT_FALSE(deadline.Over(1, kStart));
    EXPECT_FALSE(deadline.Over(1, kStart + 4999ms));
    EXPECT_TRUE(deadline.Over(1, kStart + 5s));
}

TEST(WaitDeadlineTest, EachNewWaitHasTheWholeLimit) {
    WaitDeadline deadline(5);
    EXPECT_FALSE(deadline.Over(1, kStart));
    // The next wait follows at once, without a look between them: its number tells it.
    EXPECT_FALSE(deadline.Over(2, kStart + 4s));
    EXPECT_FALSE(deadline.Over(2, kStart + 8s));
    EXPECT_TRUE(deadline.Over(2, kStart + 9s));
}

TEST(WaitDeadlineTest, NothingAwaitedEndsTheWait) {
    WaitDeadline deadline(5);
    EXPECT_FALSE(deadline.Over(0, kStart));
    EXPECT_FALSE(deadline.Over(std::nullopt, kStart + 4s));
    // The same number again, after nothing was awaited, is a wait of its own.
    EXPECT_FALSE(deadline.Over(0, kStart + 6s));
    EXPECT_FALSE(deadline.Over(0, kStart + 10s));
    EXPECT_TRUE(deadline.Over(0, kStart + 11s));
}

TEST(WaitDeadlineTest, WithoutALimitAWaitHasNoEnd) {
    WaitDeadline deadline(std::nullopt);
    EXPECT_EQ(deadline.Limit(), std::nullopt);
    EXPECT_FALSE(deadline.Over(1, kStart));
    EXPECT_FALSE(deadline.Over(1, kStart + 24h));
}

TEST(WaitDeadlineTest, SaysHowLongItWaited) {
    EXPECT_EQ(WaitDeadline(5).Limit(), std::chrono::steady_clock::duration(5s));
    EXPECT_EQ(WaitDeadline(1).NoneAppeared(),
              "No Tavik QM in fastboot mode appeared within 1 second.");
    EXPECT_EQ(WaitDeadline(120).NotBack(),
              "The device did not come back in fastboot mode within 120 seconds of its reboot.");
}

}  // namespace
