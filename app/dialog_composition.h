// What every dialog program hands its dialog: the system's clock, sound and fastboot, the
// images checked against their manifest before each run, the recovery run for Start, and the
// platform's own driver step for Install Driver.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/dialog_actions.h"

namespace app {

// strProgram names the program to another that finds the devices claimed.
ui::DialogActions ComposeDialogActions(
    std::string strProgram,
    std::function<void(const std::shared_ptr<ui::RunState>&)> installDriver);

}  // namespace app
