// What the dialog's runs use and what its Start and Install Driver buttons do, handed in by the
// program that composes it, so the dialog knows neither the recovery nor the driver.
#pragma once

#include <functional>
#include <memory>

#include "ui/run_state.h"

namespace ui {

struct DialogActions {
    // The clock, sound and command runner of the dialog's runs.
    RunServices services;
    // What Start does before the focus moves to the log; false when no run could be started.
    std::function<bool(const std::shared_ptr<RunState>&)> start;
    // What Install Driver does, given the state in which to show what became of it; returns at
    // once.
    std::function<void(const std::shared_ptr<RunState>&)> installDriver;
};

}  // namespace ui
