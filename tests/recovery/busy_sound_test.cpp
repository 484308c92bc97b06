// The busy-sound loop alone, on virtual time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recovery/sound_cues.h"
#include "tests/support/run_fixture.h"

namespace {

// Runs the busy-sound thread on the fixture's virtual clock and checks which sounds it asked for
// and when it ended. The flag in the shared run state keeps the loop playing, and the run serial
// tells one run's loop from the next one's. Where the state must change midway, a second thread
// sleeps on the same clock and changes it, and RunUntilIdle carries both threads to their end.
class BusySoundTest : public testing_support::RunFixture {
  protected:
    void StartLoop() {
        clock.BeginThread(recovery::BusySoundThreadProc, new ui::ThreadParams{state});
    }
    std::vector<std::string> SoundEvents() const {
        std::vector<std::string> sounds;
        for (const std::string& event : events->Events()) {
            // rfind from position 0 can match only at the start, so this is a prefix test.
            if (event.rfind("play:", 0) == 0 || event == "stop") sounds.push_back(event);
        }
        return sounds;
    }
};

TEST_F(BusySoundTest, ClearFlagStopsAllSoundAtOnceAndPlaysNothing) {
    StartLoop();
    clock.RunUntilIdle();
    EXPECT_EQ(SoundEvents(), std::vector<std::string>{"stop"});
    // No time has passed, so the flag is looked at before the first sleep.
    EXPECT_EQ(clock.Now(), 0u);
}

TEST_F(BusySoundTest, PlaysAtOnceThenEveryPeriodUntilCleared) {
    state->m_bBusySound = true;
    StartLoop();
    clock.Spawn([this] {
        // 6000 lies between two wakes of the loop, which therefore notices the cleared flag only
        // at 7500, after a third full sleep.
        clock.Sleep(6000);
        state->m_bBusySound = false;
    });
    clock.RunUntilIdle();
    // Plays at 0, 2500 and 5000; the test at 7500 finds the flag clear.
    const std::string busy = "play:.\\sounds\\ing.wav";
    EXPECT_EQ(SoundEvents(), (std::vector<std::string>{busy, busy, busy, "stop"}));
    EXPECT_EQ(clock.Now(), 7500u);
    EXPECT_EQ(clock.SleepsOf(recovery::BusySoundThreadProc),
              (std::vector<std::uint32_t>{2500, 2500, 2500}));
    EXPECT_FALSE(state->m_bBusySound.load()) << "an ended loop leaves the flag clear";
}

TEST_F(BusySoundTest, LastRunsLoopNeverPlaysBesideTheNextRunsLoop) {
    state->m_bBusySound = true;
    StartLoop();
    clock.Spawn([this] {
        clock.Sleep(1000);
        state->m_bBusySound = false;  // the run ends
        // The flag is set again before the old loop wakes at 2500, so the flag alone could not
        // tell that loop its run is over. The serial moves on before the new loop's params are
        // made.
        state->NextRunSerial();       // a new run starts within the loop's sleep
        state->m_bBusySound = true;
        clock.BeginThread(recovery::BusySoundThreadProc, new ui::ThreadParams{state});
        clock.Sleep(4000);
        state->m_bBusySound = false;
    });
    clock.RunUntilIdle();
    // A single stop is expected: one from the old loop as well would cut off the new run's sound.
    const std::string busy = "play:.\\sounds\\ing.wav";
    // Old loop: 0. New loop: 1000, 3500, then stops at 6000. The old one wakes at 2500 silent.
    EXPECT_EQ(SoundEvents(), (std::vector<std::string>{busy, busy, busy, "stop"}));
    EXPECT_EQ(clock.LiveThreads(), 0);
}

}  // namespace
