// RunCommand on Windows: the program by its full path, stdout and stderr on one pipe.
#include <windows.h>

#include "fastboot/command_runner.h"
#include "fastboot/piped_child_win32.h"

namespace fastboot {

bool ProgramCanStart(const CString&) { return true; }

std::string LineAsRun(const Command& command) { return command.Line(); }

CString RunCommand(const Command& command) {
    if (!command.Fits()) return CString();

    HANDLE hRead = nullptr;
    HANDLE hWrite = nullptr;
    if (!CreatePipe(&hRead, &hWrite, nullptr, 0)) return CString();
    SetHandleInformation(hWrite, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION process = {};
    const bool started = StartPipedChild(command, hWrite, process);
    // Only the child may hold the write end now, so the pipe ends when the child's output does.
    CloseHandle(hWrite);

    const CString strResult = ReadToEnd(hRead);
    if (started) {
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    return strResult;
}

}  // namespace fastboot
