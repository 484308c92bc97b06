// On Linux the simulator logs the argv the runner made: the line split on spaces with
// backslashes turned into slashes, joined again by single spaces.
#include "tests/simulator/platform_expectations.h"

namespace simulator_tests {

std::string NativeLineEnd() { return "\n"; }

std::string ExpectedCallLine(const CallLine& line) { return line.pszPosix; }

}  // namespace simulator_tests
