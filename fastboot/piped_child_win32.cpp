// Starting a command's child on Windows, handed its pipe end alone, and reading what it wrote.
#include "fastboot/piped_child_win32.h"

#include <vector>

#include "fastboot/command_runner.h"
#include "platform/program_file.h"

namespace fastboot {
namespace {

// The line as CreateProcessA hands it on: widened from the ANSI code page.
std::wstring Widened(const std::string& text) {
    const int size =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// The full path of the program, from the current directory, which may be named outside the
// ANSI code page: the path stays wide.
std::wstring ProgramOf(const std::string& name) {
    const std::wstring program = Widened(platform::ProgramToRun(name));
    const DWORD size = GetFullPathNameW(program.c_str(), 0, nullptr, nullptr);
    std::wstring path(size, L'\0');
    const DWORD length = GetFullPathNameW(program.c_str(), size, path.data(), nullptr);
    path.resize(length < size ? length : 0);
    return path;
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

bool StartPipedChild(const Command& command, HANDLE hWrite, PROCESS_INFORMATION& process) {
    const std::wstring program = ProgramOf(command.Program());
    if (program.empty()) return false;
    std::wstring commandLine = Widened(command.Line());
    HandleList handles(hWrite);
    if (!handles.Ready()) return false;

    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nullptr;
    startup.StartupInfo.hStdOutput = hWrite;
    startup.StartupInfo.hStdError = hWrite;
    startup.lpAttributeList = handles.Get();
    return CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS | EXTENDED_STARTUPINFO_PRESENT,
                          nullptr, nullptr, &startup.StartupInfo, &process) != FALSE;
}

CString RunPiped(const Command& command,
                 const std::function<bool(HANDLE hWrite, PROCESS_INFORMATION& process)>& start,
                 const std::function<void(HANDLE hProcess)>& ended) {
    if (!command.Fits()) return CString();

    // Threads of the service bench start commands at the same time: a pipe end that is
    // inheritable for one moment is named in one child's list alone.
    HANDLE hRead = nullptr;
    HANDLE hWrite = nullptr;
    if (!CreatePipe(&hRead, &hWrite, nullptr, 0)) return CString();
    SetHandleInformation(hWrite, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION process = {};
    const bool started = start(hWrite, process);
    // Only the child may hold the write end now, so the pipe ends when the child's output does.
    CloseHandle(hWrite);

    CString strResult;
    char buffer[100];
    DWORD nRead = 0;
    while (ReadFile(hRead, buffer, sizeof buffer, &nRead, nullptr)) {
        AppendRead(strResult, buffer, nRead);
    }
    CloseHandle(hRead);
    if (started) {
        if (ended) ended(process.hProcess);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    return strResult;
}

}  // namespace fastboot
