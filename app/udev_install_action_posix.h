// Install Driver on Linux: the udev rule's install in the background, and what became of it in
// the log box, as the Windows driver installer tells it in a window of its own.
#pragma once

#include <functional>
#include <memory>

#include "driver/udev_rule_posix.h"
#include "ui/run_state.h"

namespace app {

std::function<void(const std::shared_ptr<ui::RunState>&)> UdevInstallAction(
    driver::UdevSystem system);

}  // namespace app
