// Console services on Windows; the programs this process started are the ones it holds.
#include <io.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/console.h"
#include "platform/held_children_win32.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

std::atomic<int> g_interrupts{0};
std::atomic<bool> g_closing{false};

// The console whose mode TerminalOf changed, and the mode it had.
HANDLE g_changedConsole = nullptr;
DWORD g_consoleMode = 0;

std::mutex g_childrenLock;
std::vector<HANDLE> g_children;
bool g_childrenEnded = false;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            ++g_interrupts;
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            g_closing = true;
            ++g_interrupts;
            // The process ends as soon as this returns: the main thread writes where the
            // device was left and leaves meanwhile, or Windows ends it once its time is up.
            Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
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
    if (!SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        return Terminal::kPlain;
    }
    // The console outlives the runner: the shell that started it gets its mode back.
    if (!g_changedConsole) {
        g_changedConsole = console;
        g_consoleMode = mode;
    }
    return Terminal::kEscapes;
}

void RestoreTerminal() {
    if (g_changedConsole) SetConsoleMode(g_changedConsole, g_consoleMode);
}

bool SamePlace(std::FILE* first, std::FILE* second) {
    const auto handle = [](std::FILE* stream) {
        return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    };
    const HANDLE one = handle(first);
    const HANDLE two = handle(second);
    if (GetFileType(one) != GetFileType(two)) return false;
    if (GetFileType(one) != FILE_TYPE_DISK) return true;
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    if (!GetFileInformationByHandle(one, &a) || !GetFileInformationByHandle(two, &b)) return true;
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

void CatchInterrupt() {
    // A program started in a new process group begins with Ctrl-C ignored.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

int InterruptCount() { return g_interrupts.load(); }

bool ConsoleClosing() { return g_closing.load(); }

std::string ClosingCause() { return "the console closed"; }

bool StartHeldChild(const std::function<HANDLE()>& start) {
    std::lock_guard<std::mutex> lock(g_childrenLock);
    if (g_childrenEnded) return false;
    const HANDLE process = start();
    if (process) g_children.push_back(process);
    return process != nullptr;
}

void ReleaseChild(HANDLE process) {
    std::lock_guard<std::mutex> lock(g_childrenLock);
    std::erase(g_children, process);
}

// Only through the handles held: a process ID can be reused as soon as its process has
// ended, and a recorded parent ID can name this process for a program it never started.
void EndChildPrograms() {
    std::lock_guard<std::mutex> lock(g_childrenLock);
    g_childrenEnded = true;
    for (const HANDLE process : g_children) TerminateProcess(process, 1);
}

std::filesystem::path PathFromArgument(const std::string& argument) {
    return WideFromUtf8(argument);
}

std::string ShownPath(const std::filesystem::path& path, std::FILE* stream) {
    // A console shows its own code page; files and pipes take the ANSI one.
    const UINT codePage = ConsoleOf(stream) ? GetConsoleOutputCP() : CP_ACP;
    return NarrowFromWide(path.wstring(), codePage);
}

}  // namespace platform
