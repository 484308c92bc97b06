// Starting a child directly and collecting what it prints: for the runner's process tests and
// for the benchmarks' floors.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct ChildOutcome {
    int status = -1;     // exit status, or 128 + the signal that ended it
    std::string output;  // stdout and stderr together, in pipe order
};

// Starts args (no shell) and waits for it; `during` sees the output so far after every read.
ChildOutcome RunChild(const std::vector<std::string>& args,
                      const std::function<void(pid_t, const std::string&)>& during = {});

}  // namespace testing_support
