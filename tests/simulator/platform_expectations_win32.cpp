// On Windows the child sees the runner's command line verbatim, trailing space included,
// and console text ends its lines in CR LF.
#include "tests/simulator/platform_expectations.h"

namespace simulator_tests {

std::string NativeLineEnd() { return "\r\n"; }

std::string ExpectedCallLine(const CallLine& line) { return line.pszWindows; }

}  // namespace simulator_tests
