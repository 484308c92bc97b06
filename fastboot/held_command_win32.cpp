// RunHeldCommand on Windows: the child started as RunCommand starts it, and held while it runs.
// Apart from RunCommand, so that the dialog program carries none of the holding.
#include <windows.h>

#include "fastboot/command_runner.h"
#include "fastboot/piped_child_win32.h"
#include "platform/held_children_win32.h"

namespace fastboot {

CString RunHeldCommand(const Command& command) {
    if (!command.Fits()) return CString();

    // Threads of the service bench start commands at the same time: a pipe end that is
    // inheritable for one moment is named in one child's list alone.
    HANDLE hRead = nullptr;
    HANDLE hWrite = nullptr;
    if (!CreatePipe(&hRead, &hWrite, nullptr, 0)) return CString();
    SetHandleInformation(hWrite, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION process = {};
    const bool started = platform::StartHeldChild([&]() -> HANDLE {
        return StartPipedChild(command, hWrite, process) ? process.hProcess : nullptr;
    });
    CloseHandle(hWrite);

    const CString strResult = ReadToEnd(hRead);
    if (started) {
        platform::ReleaseChild(process.hProcess);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    return strResult;
}

}  // namespace fastboot
