// Running command lines through the tool's own runner, and comparing what comes back with
// the captured transcripts of the real clients.
#pragma once

#include <string>

namespace simulator_tests {

// The output of one command line, run as the fastboot steps run it: through RunCommand, its
// words parted at the spaces.
std::string RunLine(const std::string& strCommandLine);

// Console text with the platform's line ends made '\n'; any other line end fails the test.
std::string Lf(const std::string& strText);

// Timings ("0.001s") made "#.###s", so transcripts compare whatever the clock said.
std::string MaskTimes(const std::string& strText);

// A captured transcript from the shared fixtures, up to (not including) the first
// occurrence of strUntil; all of it when strUntil is empty.
std::string FixtureUntil(const std::string& strName, const std::string& strUntil);

}  // namespace simulator_tests
