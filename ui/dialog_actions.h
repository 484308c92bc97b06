// What the dialog's runs use and what its Start and Install Driver buttons do, handed in by the
// program that composes it, so the dialog knows neither the recovery nor the driver.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "ui/run_state.h"
#include "ui/tee_window.h"

namespace ui {

struct DialogActions {
    // The clock, sound and command runner of the dialog's runs.
    RunServices services;
    // What Start does before the focus moves to the log; false when no run could be started.
    std::function<bool(const std::shared_ptr<RunState>&)> start;
    // What Install Driver does, given the state in which to show what became of it; returns at
    // once.
    std::function<void(const std::shared_ptr<RunState>&)> installDriver;
    // Shown every window call of the dialog's runs as well (a transcript); may be null.
    std::shared_ptr<Window> echo = nullptr;
};

// The window a dialog's runs use: its own, and the echo when there is one.
inline std::shared_ptr<Window> RunWindow(std::shared_ptr<Window> dialogWindow,
                                         const DialogActions& actions) {
    if (!actions.echo) return dialogWindow;
    return std::make_shared<TeeWindow>(std::move(dialogWindow), actions.echo);
}

}  // namespace ui
