// The service bench (--all): every Tavik QM in fastboot mode recovered at once, each with the
// very run of a single device, and those plugged in later picked up too.
#pragma once

#include "cli/options.h"

namespace cli {

// Returns the exit status; leaves the process itself on Ctrl-C.
int RecoverAll(const Options& options);

}  // namespace cli
