// The machine's processes as /proc lists them, for ending or counting a process's children.
#pragma once

#include <sys/types.h>

#include <vector>

namespace platform {

struct ProcessEntry {
    pid_t pid = 0;
    char state = 0;  // as /proc/PID/stat gives it: R, S, Z, ...
    pid_t parent = 0;
};

std::vector<ProcessEntry> Processes();

}  // namespace platform
