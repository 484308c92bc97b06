// The whole-run harness itself: a run that would never end fails its test instead of hanging.
#include "tests/support/run_fixture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "recovery/watchdog.h"

namespace {

using testing_support::ScriptedRunner;
using testing_support::VirtualClock;

// Drives runs that cannot finish and checks that the harness reports them as test failures.
// FailuresOf collects the failures a body causes and hands back their text, which each test then
// searches for the expected message. Without that catch, the failures provoked here would count
// against the tests themselves.
class RunHarnessTest : public testing_support::RunFixture {
  protected:
    // Runs body with every failure it causes, on any thread, caught here; returns them.
    template <typename Body>
    std::string FailuresOf(Body body) {
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter catcher(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
            body();
        }
        // The inner scope has closed, so the reporter is gone and failures from the caller's own
        // checks count again.
        std::string messages;
        for (int i = 0; i < failures.size(); ++i) {
            messages += failures.GetTestPartResult(i).message();
            messages += '\n';
        }
        return messages;
    }
};

TEST_F(RunHarnessTest, ADeviceWaitThatNeverEndsFailsTheTest) {
    device = [](const std::string& line, int) -> std::optional<ScriptedRunner::Answer> {
        // An empty answer lists no device, so the wait keeps asking until the command limit trips.
        if (line.find(" devices") != std::string::npos) return ScriptedRunner::Answer{""};
        return std::nullopt;
    };
    const std::string failures = FailuresOf([this] { StartAndRun(); });
    EXPECT_NE(failures.find("more than 10000 commands sent, the last: fastboot\\fastboot devices"),
              std::string::npos)
        << failures;
    EXPECT_NE(failures.find("1 threads still alive"), std::string::npos) << failures;
    EXPECT_GE(clock.Now(), VirtualClock::kIdleLimitMs);
}

TEST_F(RunHarnessTest, AWatchdogThatNeverStopsFailsTheTest) {
    clock.BeginThread(recovery::WatchdogThreadProc, new ui::ThreadParams{state});
    const std::string failures = FailuresOf([this] { clock.RunUntilIdle(); });
    EXPECT_NE(failures.find("1 threads still alive after 7200000 ms"), std::string::npos)
        << failures;
    // Exact because the watchdog is the only thread and ticks on whole seconds: 7200000 ms is its
    // 7200 s mark.
    EXPECT_EQ(clock.Now(), VirtualClock::kIdleLimitMs);
}

}  // namespace
