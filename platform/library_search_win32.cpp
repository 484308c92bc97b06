// The DLL search of both Windows programs, narrowed before anything else in the process runs:
// a DLL that any code loads by name comes from System32, never from the program's folder or
// the working folder.
#include <windows.h>

namespace {

// Looked up by name: systems older than these functions must still start the program.
void NarrowLibrarySearch() {
    const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const auto pfnSetDefaultDllDirectories = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(::GetProcAddress(kernel32, "SetDefaultDllDirectories")));
    if (!pfnSetDefaultDllDirectories ||
        !pfnSetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        // XP, or Vista and 7 without their loader update: at least not the working folder.
        using SetDllDirectoryFn = BOOL(WINAPI*)(LPCWSTR);
        const auto pfnSetDllDirectory = reinterpret_cast<SetDllDirectoryFn>(
            reinterpret_cast<void*>(::GetProcAddress(kernel32, "SetDllDirectoryW")));
        if (pfnSetDllDirectory) pfnSetDllDirectory(L"");
    }
    ::HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
}

// Before every other constructor of the program, and so before the entry point.
struct LibrarySearch {
    LibrarySearch() { NarrowLibrarySearch(); }
} const g_librarySearch __attribute__((init_priority(101)));

}  // namespace
