// Leaving the runner while a run's threads may still be inside a fastboot call.
#pragma once

#include <cstdlib>
#include <iostream>

#include "cli/exit_status.h"
#include "platform/console.h"

namespace cli {

// Leaves without unwinding under the run's threads.
[[noreturn]] inline void Leave(int status) {
    std::cout.flush();
    std::cerr.flush();
    platform::RestoreTerminal();
    std::_Exit(status);
}

// Leaves before the run's end: the fastboot commands under way would outlive the runner.
[[noreturn]] inline void LeaveEarly(int status) {
    std::cout.flush();
    platform::EndChildPrograms();
    Leave(status);
}

// Leaves an interrupted run once its ending is written. A closing console leaves the fastboot
// commands under way to finish: they have no console, and ending one would cut its write short.
[[noreturn]] inline void LeaveInterrupted() {
    if (platform::ConsoleClosing()) Leave(kExitInterrupted);
    LeaveEarly(kExitInterrupted);
}

}  // namespace cli
