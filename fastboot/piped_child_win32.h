// What both ways of running a command share on Windows: the child started by its full path
// with one pipe end, and the read loop.
#pragma once

#include <windows.h>

#include <string>

#include "fastboot/command.h"
#include "platform/cstring.h"

namespace fastboot {

// Starts command's program: the file in the current directory that it names (".exe" added),
// given to the system by its full path, so that nothing of that name on the search path runs
// in its place. The command's line is passed as it is. The child inherits hWrite, its standard
// output and error, and no other handle. False when it did not start.
bool StartPipedChild(const Command& command, HANDLE hWrite, PROCESS_INFORMATION& process);

// Reads until no process holds the write end any more, then closes the read end.
CString ReadToEnd(HANDLE hRead);

}  // namespace fastboot
