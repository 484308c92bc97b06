// The simulator on Windows: GetModuleFileNameW, GetCommandLineA verbatim, WriteFile,
// LockFileEx.
// Console text gets CR LF line ends, as the C runtime's text mode gives the real client.
#include <windows.h>

#include <system_error>
#include <vector>

#include "simulator/host.h"
#include "simulator/record_file.h"

namespace simulator {

std::filesystem::path OwnFolder(const char*) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n < buffer.size())
            return std::filesystem::path(std::wstring(buffer.data(), n)).parent_path();
        buffer.resize(buffer.size() * 2);
    }
}

// Kept verbatim, trailing space included: the call log shows exactly what was started.
std::string ReceivedCommandLine(int, char**) { return GetCommandLineA(); }

std::string HostPath(const std::string& strPath) { return strPath; }

std::string_view ConsoleLineEnd() { return "\r\n"; }

void WriteOutput(Stream stream, const std::string& bytes) {
    const HANDLE handle =
        GetStdHandle(stream == Stream::kOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n,
                       nullptr) ||
            n == 0) {
            return;
        }
        done += n;
    }
}

std::string AppendWhole(const std::filesystem::path& path, const std::string& bytes) {
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return CannotWrite(path, std::system_category().message(GetLastError()));
    }
    // The C library's append seeks to the end and then writes, so two calls at once could
    // write at the same end. The appenders take turns on a byte far past any record, which
    // leaves the records themselves free to read.
    OVERLAPPED turn = {};
    turn.OffsetHigh = 0x7fffffff;
    DWORD error = 0;
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn)) {
        error = GetLastError();
    } else {
        DWORD written = 0;
        const LARGE_INTEGER none = {};
        if (!SetFilePointerEx(handle, none, nullptr, FILE_END) ||
            !WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr)) {
            error = GetLastError();
        } else if (written != bytes.size()) {
            error = ERROR_WRITE_FAULT;
        }
        UnlockFileEx(handle, 0, 1, 0, &turn);
    }
    CloseHandle(handle);
    return error ? CannotWrite(path, std::system_category().message(error)) : std::string();
}

FileLock::FileLock(const std::filesystem::path& path) {
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        m_strError = CannotWrite(path, std::system_category().message(GetLastError()));
        return;
    }
    OVERLAPPED at = {};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
        m_strError = CannotWrite(path, std::system_category().message(GetLastError()));
        CloseHandle(handle);
        return;
    }
    m_handle = reinterpret_cast<std::intptr_t>(handle);
}

FileLock::~FileLock() {
    if (m_handle == -1) return;
    const HANDLE handle = reinterpret_cast<HANDLE>(m_handle);
    // Unlocked at once: a lock left to the handle's closing is freed when the system likes.
    OVERLAPPED at = {};
    UnlockFileEx(handle, 0, 1, 0, &at);
    CloseHandle(handle);
}

}  // namespace simulator
