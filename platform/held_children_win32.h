// The programs the headless runner starts, held by the process handles that starting them
// returned: those, and nothing else, are what EndChildPrograms ends.
#pragma once

#include <windows.h>

#include <functional>

namespace platform {

// Calls start, which starts a child and returns its process handle (null when none started),
// and holds that handle; EndChildPrograms waits meanwhile, so that it never misses a child
// being started. Once EndChildPrograms has run, start is not called. True when a child runs.
bool StartHeldChild(const std::function<HANDLE()>& start);
// The child's output has ended; its handle is about to be closed.
void ReleaseChild(HANDLE process);

}  // namespace platform
