// --check: is the folder ready for a run? Flashes nothing.
#pragma once

#include <string>
#include <vector>

namespace cli {

// Problems found in the current directory, each in plain words; empty when ready.
std::vector<std::string> CheckSetup();

// A line naming the fastboot a run would start when it is not the folder's own; else empty.
std::string FastbootInUse();

}  // namespace cli
