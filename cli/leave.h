// Leaving the runner while a run's threads may still be inside a fastboot call.
#pragma once

#include <cstdlib>
#include <iostream>

#include "platform/console.h"

namespace cli {

// Leaves without unwinding under the run's threads.
[[noreturn]] inline void Leave(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(status);
}

// Leaves before the run's end: the fastboot commands under way would outlive the runner.
[[noreturn]] inline void LeaveEarly(int status) {
    std::cout.flush();
    platform::EndChildPrograms();
    Leave(status);
}

}  // namespace cli
