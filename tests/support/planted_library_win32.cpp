// A library that must never be loaded: planted beside a program under the name of a system
// library, it leaves "<its file name>.ran" beside itself as it is loaded, before anything of
// the program can fail for its missing functions.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(instance, path, MAX_PATH - 4);
    if (length == 0 || length >= MAX_PATH - 4) return TRUE;
    ::lstrcatW(path, L".ran");
    const HANDLE marker =
        ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker != INVALID_HANDLE_VALUE) ::CloseHandle(marker);
    return TRUE;
}
