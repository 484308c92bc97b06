// Libraries that Windows does not count among its known DLLs, loaded from System32 by name.
// A program that asks for administrator rights runs from a folder its user can write to, so a
// file of the same name beside it must never be loaded in their place.
#pragma once

#include <windows.h>

namespace platform {

// System32's pszName ("winmm.dll"), loaded on first use and kept; null when it cannot be.
HMODULE SystemLibrary(const wchar_t* pszName);

// The function pszFunction of System32's pszLibrary as Function, or null.
template <typename Function>
Function SystemFunction(const wchar_t* pszLibrary, const char* pszFunction) {
    const HMODULE module = SystemLibrary(pszLibrary);
    if (!module) return nullptr;
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(::GetProcAddress(module, pszFunction)));
}

}  // namespace platform
