// The installer launch on Windows: IsWow64Process, looked up at run time, then WinExec.
// Nothing is checked or reported: the installer runs on by itself.
#include "driver/installer_launch_win32.h"

#include <windows.h>

#include "driver/installer_choice.h"

namespace driver {

void LaunchDriverInstaller() {
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    BOOL bIsWow64 = FALSE;
    std::optional<int> nIsWow64;
    // Looked up by name: systems older than the function must still start the program.
    auto pfnIsWow64Process = reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("kernel32"), "IsWow64Process")));
    if (pfnIsWow64Process) {
        pfnIsWow64Process(::GetCurrentProcess(), &bIsWow64);  // only the BOOL counts
        nIsWow64 = bIsWow64;
    }
    ::WinExec(ChooseInstaller(sizeof(void*) == 8, nIsWow64), SW_SHOW);
}

}  // namespace driver
