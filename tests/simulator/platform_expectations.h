// What the simulator tests expect to differ between Linux and Windows: console line ends
// and the command line the simulator receives. One implementation per platform.
#pragma once

#include <string>

namespace simulator_tests {

// The line end of the platform's console programs.
std::string NativeLineEnd();

// The line calls.log holds for a command line that RunCommand started.
std::string ExpectedCallLine(const std::string& strCommandLine);

}  // namespace simulator_tests
