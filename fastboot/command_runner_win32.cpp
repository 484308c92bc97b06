// RunCommand on Windows: CreateProcessA with stdout and stderr on one inherited pipe.
#include <windows.h>

#include <cstring>

#include "fastboot/command_runner.h"
#include "fastboot/read_to_end_win32.h"

namespace fastboot {

bool ProgramCanStart(const CString&) { return true; }

CString ReadToEnd(HANDLE hRead) {
    CString strResult;
    char buffer[100];
    DWORD nRead = 0;
    while (ReadFile(hRead, buffer, sizeof buffer, &nRead, nullptr)) {
        AppendRead(strResult, buffer, nRead);
    }
    CloseHandle(hRead);
    return strResult;
}

CString RunCommand(CString strCommand, CString strArgument) {
    const CString strLine = JoinCommandLine(strCommand, strArgument);
    // A longer line would be cut short; a truncated command is never run.
    if (strLine.GetLength() > kMaxCommandLine) return CString();

    SECURITY_ATTRIBUTES security = {};
    security.nLength = sizeof security;
    security.lpSecurityDescriptor = nullptr;
    security.bInheritHandle = TRUE;
    HANDLE hRead = nullptr;
    HANDLE hWrite = nullptr;
    if (!CreatePipe(&hRead, &hWrite, &security, 0)) return CString();
    // Only the write end is for the child; a child holding the read end as well could read
    // its own output before the runner does.
    SetHandleInformation(hRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = hWrite;
    startup.hStdError = hWrite;
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);

    char commandLine[kMaxCommandLine + 1];
    std::memcpy(commandLine, strLine.GetString(),
                static_cast<std::size_t>(strLine.GetLength()) + 1);

    CreateProcessA(nullptr, commandLine, nullptr, nullptr, TRUE,
                   CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &process);
    // Only the child may hold the write end now, so the pipe ends when the child's output does.
    CloseHandle(hWrite);

    const CString strResult = ReadToEnd(hRead);
    if (process.hProcess) CloseHandle(process.hProcess);
    if (process.hThread) CloseHandle(process.hThread);
    return strResult;
}

}  // namespace fastboot
