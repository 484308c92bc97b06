// RunCommand on Windows: CreateProcessA with stdout and stderr on one inherited pipe; and the
// headless runner's RunHeldCommand, which names the program and hands the child its pipe end
// alone.
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fastboot/command_runner.h"
#include "platform/held_children_win32.h"
#include "platform/program_file.h"

namespace fastboot {
namespace {

// Reads until no process holds the write end any more, then closes the read end.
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

// The line as CreateProcessA hands it on: widened from the ANSI code page.
std::wstring Widened(const std::string& text) {
    const int size =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// The full path of the program the line's first word names, from the current directory. The
// current directory may be named outside the ANSI code page, so the path stays wide.
std::wstring ProgramOf(const std::string& line) {
    const std::string word = line.substr(0, line.find(' '));
    std::error_code error;
    return std::filesystem::absolute(Widened(platform::ProgramToRun(word)), error).wstring();
}

// A list of attributes for CreateProcess that hands the child exactly one inheritable handle.
class HandleList {
  public:
    explicit HandleList(HANDLE handle) : m_handle(handle) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_buffer.resize(size);
        const auto list = Get();
        m_ready = InitializeProcThreadAttributeList(list, 1, 0, &size);
        if (m_ready) {
            m_ready = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                &m_handle, sizeof m_handle, nullptr, nullptr);
            if (!m_ready) DeleteProcThreadAttributeList(list);
        }
    }
    ~HandleList() {
        if (m_ready) DeleteProcThreadAttributeList(Get());
    }
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;

    bool Ready() const { return m_ready; }
    LPPROC_THREAD_ATTRIBUTE_LIST Get() {
        return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_buffer.data());
    }

  private:
    HANDLE m_handle;  // the list points here
    std::vector<char> m_buffer;
    BOOL m_ready = FALSE;
};

}  // namespace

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

CString RunHeldCommand(CString strCommand, CString strArgument) {
    const CString strLine = JoinCommandLine(strCommand, strArgument);
    if (strLine.GetLength() > kMaxCommandLine) return CString();
    const std::wstring program = ProgramOf(strLine.str());
    std::wstring commandLine = Widened(strLine.str());

    // Threads of the service bench start commands at the same time: a pipe end that is
    // inheritable for one moment is named in one child's list alone.
    HANDLE hRead = nullptr;
    HANDLE hWrite = nullptr;
    if (!CreatePipe(&hRead, &hWrite, nullptr, 0)) return CString();
    SetHandleInformation(hWrite, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    HandleList handles(hWrite);

    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nullptr;
    startup.StartupInfo.hStdOutput = hWrite;
    startup.StartupInfo.hStdError = hWrite;
    startup.lpAttributeList = handles.Get();
    PROCESS_INFORMATION process = {};
    const bool started =
        handles.Ready() && platform::StartHeldChild([&]() -> HANDLE {
            const BOOL created = CreateProcessW(
                program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                nullptr, &startup.StartupInfo, &process);
            return created ? process.hProcess : nullptr;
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
