// Console services on Windows.
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <atomic>

#include "platform/console.h"

namespace platform {
namespace {

std::atomic<int> g_interrupts{0};

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    ++g_interrupts;
    return TRUE;
}

HANDLE ConsoleOf(std::FILE* stream) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) ? handle : nullptr;
}

}  // namespace

void EnsureStandardStreams() {
    // Without a handle the runtime's stream has no descriptor; the null device takes its place.
    if (_fileno(stdin) < 0) std::freopen("NUL", "r", stdin);
    if (_fileno(stdout) < 0) std::freopen("NUL", "w", stdout);
    if (_fileno(stderr) < 0) std::freopen("NUL", "w", stderr);
}

Terminal TerminalOf(std::FILE* stream) {
    const HANDLE console = ConsoleOf(stream);
    if (!console) return Terminal::kNone;
    DWORD mode = 0;
    GetConsoleMode(console, &mode);
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return Terminal::kEscapes;
    // A classic console refuses the mode and would print the codes as text.
    return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) ? Terminal::kEscapes
                                                                              : Terminal::kPlain;
}

void CatchInterrupt() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

int InterruptCount() { return g_interrupts.load(); }

void EndChildPrograms() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID != self) continue;
        const HANDLE child = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
        if (!child) continue;
        TerminateProcess(child, 1);
        CloseHandle(child);
    }
    CloseHandle(snapshot);
}

std::filesystem::path PathFromArgument(const std::string& argument) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, argument.data(),
                                         static_cast<int>(argument.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, argument.data(), static_cast<int>(argument.size()), wide.data(),
                        size);
    return wide;
}

std::string ShownPath(const std::filesystem::path& path, std::FILE* stream) {
    // A console shows its own code page; files and pipes take the ANSI one.
    const UINT codePage = ConsoleOf(stream) ? GetConsoleOutputCP() : CP_ACP;
    const std::wstring wide = path.wstring();
    const int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
    return text;
}

}  // namespace platform
