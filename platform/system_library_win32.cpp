// Loading from System32 alone, also where the system predates the search flags.
#include "platform/system_library_win32.h"

#include <string>

namespace platform {

HMODULE SystemLibrary(const wchar_t* pszName) {
    // The module stays loaded for the process's lifetime, so asking again only finds it.
    HMODULE module = ::LoadLibraryExW(pszName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module || ::GetLastError() != ERROR_INVALID_PARAMETER) return module;
    // Vista and 7 without their loader update know no search flags: the full path, and the
    // library's own imports looked for beside it rather than beside the program.
    wchar_t szSystem[MAX_PATH];
    const UINT nLength = ::GetSystemDirectoryW(szSystem, MAX_PATH);
    if (nLength == 0 || nLength >= MAX_PATH) return nullptr;
    const std::wstring path = std::wstring(szSystem, nLength) + L"\\" + pszName;
    return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace platform
