// On Linux the runner maps backslashes and splits on spaces; the simulator logs its argv
// joined by single spaces, so the trailing space the steps send does not reach the log.
#include <sstream>

#include "tests/simulator/platform_expectations.h"

namespace simulator_tests {

std::string NativeLineEnd() { return "\n"; }

std::string ExpectedCallLine(const std::string& strCommandLine) {
    std::string mapped = strCommandLine;
    for (char& c : mapped) {
        if (c == '\\') c = '/';
    }
    std::istringstream words(mapped);
    std::string line;
    for (std::string word; words >> word;) line += (line.empty() ? "" : " ") + word;
    return line;
}

}  // namespace simulator_tests
