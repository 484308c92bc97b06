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

    // Presses Start and lets the run go on until nothing is left or nLimitMs is reached.
    void StartAndRun(std::uint64_t nLimitMs = UINT64_MAX);

    // The fastboot command lines sent, in order.
    std::vector<std::string> Commands() const { return events->With("run:"); }
    std::vector<std::string> Cues() const;

    std::shared_ptr<EventLog> events = std::make_shared<EventLog>();
    VirtualClock clock;  // declared before the state, so its threads end first
    DeviceOverride device;
    std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>(events);
    ui::RunServices services;
    std::shared_ptr<ui::RunState> state;
};

// The healthy device's transcript for a command line.
ScriptedRunner::Answer HealthyAnswer(const std::string& line);

// The log a completed run leaves on screen.
std::string CompletedLog();

}  // namespace testing_support
