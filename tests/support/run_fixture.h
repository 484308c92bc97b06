// A whole run on fakes: virtual clock, recording window and sound, a scripted device.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fakes.h"
#include "tests/support/virtual_clock.h"
#include "ui/run_state.h"

namespace testing_support {

// How the scripted device answers one command line; nullopt falls back to a healthy device.
using DeviceOverride =
    std::function<std::optional<ScriptedRunner::Answer>(const std::string& line, int nCall)>;

class RunFixture : public ::testing::Test {
  protected:
    RunFixture();

    // Gives the run another window in place of the recording one.
    void UseWindow(std::shared_ptr<ui::Window> other);

    // Presses Start and lets the run go on until nothing is left; a thread still alive at the
    // virtual clock's limit fails the test.
    void StartAndRun();
    // Presses Start and lets the run go on until nLimitMs of virtual time, for a run that may
    // still be under way then.
    void StartAndRun(std::uint64_t nLimitMs);

    // The fastboot command lines sent, in order.
    std::vector<std::string> Commands() const { return events->With("run:"); }
    std::vector<std::string> Cues() const;

    std::shared_ptr<EventLog> events = std::make_shared<EventLog>();
    DeviceOverride device;
    // Whether fastboot can be started; without it, always.
    ScriptedRunner::Startable fastbootThere;
    // Runs inside every play call of the run's sound, on the playing thread.
    RecordingSound::During whilePlaying;
    // Destroyed before the device script and the play hook above, which the run's threads
    // reach through this fixture: its destructor unwinds every thread still asleep. The state
    // below goes first, but the threads hold their own share of it.
    VirtualClock clock;
    std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>(events);
    ui::RunServices services;
    std::shared_ptr<ui::RunState> state;
};

// The healthy device's transcript for a command line.
ScriptedRunner::Answer HealthyAnswer(const std::string& line);

// The log a completed run leaves on screen.
std::string CompletedLog();
// The same with lines ended by "\n", as the Qt dialog and a terminal show them.
std::string CompletedLines();

}  // namespace testing_support
