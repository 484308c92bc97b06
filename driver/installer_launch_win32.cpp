// The installer launch on Windows: IsWow64Process, looked up at run time, then the installer
// in the working folder by its full path. Nothing is checked or reported: the installer runs
// on by itself.
#include "driver/installer_launch_win32.h"

#include <windows.h>

#include <string>

#include "driver/installer_choice.h"
#include "platform/program_file.h"

namespace driver {
namespace {

// The installer's full path from the current directory, which may be named outside the ANSI
// code page; empty when the system cannot make one.
std::wstring FullPath(const std::string& relative) {
    const std::wstring wide(relative.begin(), relative.end());  // the names are ASCII
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring path(size, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), size, path.data(), nullptr);
    path.resize(length < size ? length : 0);
    return path;
}

}  // namespace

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
    // Only the file in the working folder: one of that name on the search path never starts.
    const std::wstring program =
        FullPath(platform::ProgramFile(ChooseInstaller(sizeof(void*) == 8, nIsWow64)));
    if (program.empty()) return;
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process = {};
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                         nullptr, nullptr, &startup, &process)) {
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
}

}  // namespace driver
