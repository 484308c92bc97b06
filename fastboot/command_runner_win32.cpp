// RunCommand on Windows: the program by its full path, stdout and stderr on one pipe.
#include <windows.h>

#include "fastboot/command_runner.h"
#include "fastboot/piped_child_win32.h"

namespace fastboot {

bool ProgramCanStart(const CString&) { return true; }

std::string LineAsRun(const std::string& line) { return line; }

CString RunCommand(CString strCommand, CString strArgument) {
    const CString strLine = JoinCommandLine(strCommand, strArgument);
    // A longer line would be cut short; a truncated command is never run.
    if (strLine.GetLength() > kMaxCommandLine) return CString();

    HANDLE hRead = nullptr;
    HANDLE hWrite = nullptr;
    if (!CreatePipe(&hRead, &hWrite, nullptr, 0)) return CString();
    SetHandleInformation(hWrite, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION process = {};
    const bool started = StartPipedChild(strLine.str(), hWrite, process);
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
