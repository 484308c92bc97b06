// What both ways of running a command share on Windows: the child started by its full path
// with one pipe end, and the pipe read to its end.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "fastboot/command.h"
#include "platform/cstring.h"

namespace fastboot {

// Starts command's program: the file in the current directory that it names (".exe" added),
// given to the system by its full path, so that nothing of that name on the search path runs
// in its place. The command's line is passed as it is. The child inherits hWrite, its standard
// output and error, and no other handle. False when it did not start.
bool StartPipedChild(const Command& command, HANDLE hWrite, PROCESS_INFORMATION& process);

// Runs command with its output on one pipe and returns that output once no process holds the
// pipe any more. start starts the child on the write end (through StartPipedChild, and may
// register it); ended, when given, learns of the child before its handles are closed.
CString RunPiped(const Command& command,
                 const std::function<bool(HANDLE hWrite, PROCESS_INFORMATION& process)>& start,
                 const std::function<void(HANDLE hProcess)>& ended = nullptr);

}  // namespace fastboot
