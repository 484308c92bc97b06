// The watchdog alone, on virtual time: Exit release, repeated failure reports, and its end.
#include "recovery/watchdog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "recovery/recovery_sequence.h"
#include "tests/support/run_fixture.h"

namespace {

using testing_support::Fixture;
using testing_support::ScriptedRunner;

// Checks when the watchdog releases Exit, reports a failure and ends. The tests start it on the
// virtual clock, often beside a spawned thread that plays the run, and the two meet in the idle
// counter: a tick adds one, a log line sets it back to zero and -1 stops the watchdog. The first
// tick falls at 0 ms, so tick n of a quiet start comes at (n - 1) * 1000 ms. Results are read from
// the recorded events, the log and the window.
class WatchdogTest : public testing_support::RunFixture {
  protected:
    void StartWatchdog() {
        clock.BeginThread(recovery::WatchdogThreadProc, new ui::ThreadParams{state});
    }
    int Reports() const {
        const auto played = events->With("play:");
        return static_cast<int>(std::count(played.begin(), played.end(), ".\\sounds\\fail.wav"));
    }
    bool ExitReleased() const {
        const auto all = events->Events();
        return std::count(all.begin(), all.end(), "enable:Exit=1") > 0;
    }
};

TEST_F(WatchdogTest, StoppedCounterEndsItBeforeTheFirstTick) {
    state->m_nIdleSeconds = -1;
    StartWatchdog();
    clock.RunUntilIdle();
    EXPECT_EQ(clock.LiveThreads(), 0);
    EXPECT_EQ(clock.Now(), 0u);
    EXPECT_TRUE(events->Events().empty());
    EXPECT_EQ(state->m_nIdleSeconds.load(), -1);
}

TEST_F(WatchdogTest, ProgressEvery58SecondsKeepsExitLocked) {
    StartWatchdog();
    clock.Spawn([this] {
        // From one step to the next at most 59 ticks pass, one short of the 60 that release Exit.
        for (int i = 0; i < 10; ++i) {
            clock.Sleep(58000);
            state->AppendLog("step.", true);
        }
        state->m_nIdleSeconds = -1;
    });
    clock.RunUntilIdle();
    EXPECT_FALSE(ExitReleased());
    EXPECT_EQ(Reports(), 0);
}

TEST_F(WatchdogTest, SixtyQuietSecondsReleaseExitForGood) {
    StartWatchdog();
    clock.RunUntil(58999);
    EXPECT_FALSE(ExitReleased());
    clock.RunUntil(59000);  // the 60th tick
    EXPECT_TRUE(ExitReleased());
    clock.Spawn([this] {
        state->AppendLog("progress again.", true);
        clock.Sleep(30000);
        state->m_nIdleSeconds = -1;
    });
    clock.RunUntilIdle();
    // Asks the window for the present state, since ExitReleased only tells that a release once
    // happened.
    EXPECT_TRUE(window->Enabled(ui::Button::Exit)) << "nothing locks Exit again";
}

TEST_F(WatchdogTest, QuietStretchReportsEvery240Ticks) {
    StartWatchdog();
    clock.RunUntil(238999);
    EXPECT_EQ(Reports(), 0);
    clock.RunUntil(239000);
    EXPECT_EQ(Reports(), 1);
    EXPECT_EQ(state->m_nIdleSeconds.load(), 0) << "the report itself restarts the count";
    // Counting restarts after the report at 239000, so tick 1 is at 240000 and tick 240 at 479000.
    clock.RunUntil(478999);
    EXPECT_EQ(Reports(), 1);
    clock.RunUntil(500000);
    EXPECT_EQ(Reports(), 2);
    EXPECT_EQ(state->GetLog().str(), "Error : Flashing failed.Error : Flashing failed.");
    EXPECT_EQ(window->Text(), "Error : Flashing failed.Error : Flashing failed.")
        << "shown without the setup marker";
}

TEST_F(WatchdogTest, StopValueEndsItWithinASecondWithoutAReport) {
    StartWatchdog();
    clock.Spawn([this] {
        // Falls between two ticks: the one at 230000 was the 231st, still short of 240, and the
        // next at 231000 finds -1.
        clock.Sleep(230500);
        state->m_nIdleSeconds = -1;
    });
    clock.RunUntilIdle();
    EXPECT_EQ(clock.LiveThreads(), 0);
    EXPECT_LE(clock.Now(), 231500u);
    EXPECT_EQ(Reports(), 0);
}

TEST_F(WatchdogTest, LastRunsWatchdogStaysEndedWhenANewRunArmsTheCounter) {
    StartWatchdog();
    clock.Spawn([this] {
        clock.Sleep(10500);
        state->m_nIdleSeconds = -1;  // the run ends...
        state->NextRunSerial();      // ...and Start is pressed before the next tick
        // The counter is 0 again before the tick at 11000, so the old watchdog never sees -1 there
        // and has to tell by the run serial that its run is over.
        state->m_nIdleSeconds = 0;
    });
    clock.RunUntilIdle();
    EXPECT_EQ(clock.LiveThreads(), 0);
    EXPECT_EQ(state->m_nIdleSeconds.load(), 0) << "no stale tick counts for the new run";
}

struct EndDuringReportCase {
    const char* name;
    std::uint64_t restartAtMs;  // 0: Start is not pressed again
};

class RunEndDuringReportTest : public WatchdogTest,
                               public ::testing::WithParamInterface<EndDuringReportCase> {};

// The watchdog has counted 240 and plays its failure cue; the run ends before its text is
// appended (and, in one case, the next run begins, its device not yet there).
TEST_P(RunEndDuringReportTest, TheEndedRunStaysEnded) {
    const std::uint64_t restartAt = GetParam().restartAtMs;
    bool kernelStalled = false;
    device = [&](const std::string& line, int) -> std::optional<ScriptedRunner::Answer> {
        if (line.find("r58-kernel") != std::string::npos && !kernelStalled) {
            kernelStalled = true;
            // Only the first kernel write takes 300 s, so a second run has no quiet stretch long
            // enough for another report.
            return ScriptedRunner::Answer{Fixture("new-flash-ok.txt"), 300000};
        }
        const std::uint64_t now = clock.Now();
        // With the restart at 320000 the device list stays empty until 380000, so the new run is
        // still waiting when the cue ends, about 340 s after the kernel write began.
        if (restartAt && line.find(" devices") != std::string::npos && now >= restartAt &&
            now < restartAt + 60000) {
            return ScriptedRunner::Answer{"", 1000};
        }
        return std::nullopt;
    };
    bool cueHeld = false;
    whilePlaying = [&](const std::string& path) {
        if (path != ".\\sounds\\fail.wav" || cueHeld) return;
        cueHeld = true;
        // Reported about 240 s after the kernel write began, which ends 60 s later: the cue
        // holds the watchdog until the run is over, and the other threads go on meanwhile.
        clock.Sleep(100000);
    };
    if (restartAt) {
        // Spawned before StartAndRun, which drives the clock to the end. The restart at 320000 has
        // to fall after the stalled write is over, near 300 s, and before the cue ends, near 340
        // s.
        clock.Spawn([this, restartAt] {
            clock.Sleep(static_cast<std::uint32_t>(restartAt));
            recovery::StartRun(state);
        });
    }
    StartAndRun();

    ASSERT_TRUE(cueHeld) << "the watchdog reported";
    EXPECT_EQ(Reports(), 1);
    EXPECT_EQ(state->m_nIdleSeconds.load(), -1);
    EXPECT_EQ(clock.LiveThreads(), 0);
    EXPECT_TRUE(state->GetLog().IsEmpty());
    EXPECT_EQ(window->Text(), testing_support::CompletedLog()) << "no report in the last log";
    EXPECT_EQ(events->With("text:Error").size(), 0u);
}

// The name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Ends, RunEndDuringReportTest,
                         ::testing::Values(EndDuringReportCase{"run_ends", 0},
                                           EndDuringReportCase{"next_run_waits_for_its_device",
                                                               320000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
