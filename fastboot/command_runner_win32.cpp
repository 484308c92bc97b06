// RunCommand on Windows: the program by its full path, stdout and stderr on one pipe.
#include <windows.h>

#include "fastboot/command_runner.h"
#include "fastboot/piped_child_win32.h"

namespace fastboot {

bool ProgramCanStart(const CString&) { return true; }

std::string LineAsRun(const Command& command) { return command.Line(); }

CString RunCommand(const Command& command) {
    return RunPiped(command, [&](HANDLE hWrite, PROCESS_INFORMATION& process) {
        return StartPipedChild(command, hWrite, process);
    });
}

}  // namespace fastboot
