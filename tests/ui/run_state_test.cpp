// The shared run state: starting values and the watchdog's tick between threads.
#include "ui/run_state.h"

#include <gtest/gtest.h>

#include <atomic>

#include "tests/support/wait_until.h"

namespace {

TEST(RunStateTest, StartsIdleQuietAndEmpty) {
    ui::RunState state(nullptr, ui::RunServices{});
    EXPECT_EQ(state.m_nIdleSeconds.load(), 0);
    EXPECT_FALSE(state.m_bBusySound.load());
    EXPECT_TRUE(state.GetLog().IsEmpty());
}

TEST(RunStateTest, TickCountsUpButNeverRevivesAStoppedCounter) {
    ui::RunState state(nullptr, ui::RunServices{});
    EXPECT_EQ(state.TickIdle(), 1);
    EXPECT_EQ(state.TickIdle(), 2);
    // A negative count means stopped: the tick hands -1 back instead of counting up to 0.
    state.m_nIdleSeconds = -1;
    EXPECT_EQ(state.TickIdle(), -1);
    EXPECT_EQ(state.m_nIdleSeconds.load(), -1);
}

TEST(RunStateTest, StopWrittenDuringTicksIsNeverOverwritten) {
    ui::RunState state(nullptr, ui::RunServices{});
    std::atomic<bool> stopped{false};
    std::atomic<bool> tickedAfterStop{false};
    testing_support::BoundedThread ticker("the ticking thread to end", [&] {
        for (int i = 0; i < 200000; ++i) {
            // Read before the tick: read afterwards, a tick that ran just before the stop could be
            // paired with a raised flag and fail the test wrongly.
            const bool wasStopped = stopped.load();
            if (state.TickIdle() >= 0 && wasStopped) tickedAfterStop = true;
        }
    });
    testing_support::BoundedThread stopper("the stopping thread to end", [&] {
        // These writes race with the ticks, so the final -1 can land inside one; a tick that
        // stored its increment of an older count would restart the counter.
        for (int i = 0; i < 1000; ++i) state.m_nIdleSeconds = 0;
        // Stored before the flag is raised, so a ticker that sees the flag must find -1.
        state.m_nIdleSeconds = -1;
        stopped = true;
    });
    ticker.Join();
    stopper.Join();
    EXPECT_EQ(state.m_nIdleSeconds.load(), -1);
    EXPECT_FALSE(tickedAfterStop.load());
}

}  // namespace
