// What the simulator tests expect to differ between Linux and Windows: console line ends
// and the command line the simulator receives. One implementation per platform.
#pragma once

#include <string>

namespace simulator_tests {

// The line end of the platform's console programs.
std::string NativeLineEnd();

// A line of calls.log, written out for each platform.
struct CallLine {
    const char* pszWindows;  // the runner's command line, verbatim
    const char* pszPosix;    // argv, after the runner's splitting, joined by single spaces
};

// The line calls.log holds on this platform.
std::string ExpectedCallLine(const CallLine& line);

}  // namespace simulator_tests
