// What the dialog's runs use and what its Start and Install Driver buttons do, handed in by the
// program that composes it, so the dialog knows neither the recovery nor the driver.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "ui/run_state.h"
#include "ui/window.h"

namespace ui {

struct DialogActions {
    // The clock, sound and command runner of the dialog's runs.
    RunServices services;
    // What Start does before the focus moves to the log; false when no run could be started.
    std::function<bool(const std::shared_ptr<RunState>&)> start;
    // What Install Driver does, given the state in which to show what became of it; returns at
    // once.
    std::function<void(const std::shared_ptr<RunState>&)> installDriver;
    // Given the dialog's own window, the one its runs use instead: one that also records them
    // (a transcript) and says more below the log. Null: the dialog's own.
    std::function<std::shared_ptr<Window>(std::shared_ptr<Window>)> runWindow = nullptr;
};

// The window a dialog's runs use.
inline std::shared_ptr<Window> RunWindow(std::shared_ptr<Window> dialogWindow,
                                         const DialogActions& actions) {
    if (!actions.runWindow) return dialogWindow;
    return actions.runWindow(std::move(dialogWindow));
}

}  // namespace ui
