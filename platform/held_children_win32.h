// The programs the headless runner starts, held by the process handles that starting them
// returned: those, and nothing else, are what EndChildPrograms ends.
#pragma once

#include <windows.h>

namespace platform {

// Takes the handle of a child created suspended, to be resumed only on true; false once
// EndChildPrograms has run, and the child must be ended instead.
bool HoldChild(HANDLE process);
// The child's output has ended; its handle is about to be closed.
void ReleaseChild(HANDLE process);

}  // namespace platform
