// Reading files on Windows through the system's own calls; paths come in UTF-8.
#include <windows.h>

#include <system_error>

#include "platform/read_file.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

// The system's words, as FormatMessage gives them.
std::string Reason(DWORD nError) {
    // FormatMessage's codes are the ones the system category takes on Windows, so the DWORD passes
    // through unchanged.
    return std::system_category().message(static_cast<int>(nError));
}

// The codes the C runtime reads as "no such file".
bool IsAbsent(DWORD nError) {
    switch (nError) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_BAD_PATHNAME:
            return true;
        // Other failures, such as access denied, say nothing about whether the path exists, so
        // EntryExists counts them as present.
        default:
            return false;
    }
}

// The reader keeps its handle as an integer; -1, the value of INVALID_HANDLE_VALUE, stands for no
// open file.
HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. High 1
// and low 5 give 4294967296 + 5 = 4294967301, in units of 100 nanoseconds.
std::int64_t Ticks(const FILETIME& time) {
    return static_cast<std::int64_t>(std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
}

// Volume serial and file index tell which file this is; size and times tell whether it was
// altered. A refused query gives nullopt, not a half-filled identity.
std::optional<FileIdentity> IdentityOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
    FileIdentity identity;
    identity.nVolume = info.dwVolumeSerialNumber;
    identity.nFile = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    identity.nSize = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
    identity.nWritten = Ticks(info.ftLastWriteTime);
    // nChanged carries the creation time here, not the time of a last change.
    identity.nChanged = Ticks(info.ftCreationTime);
    return identity;
}

}  // namespace

FileReader::FileReader(const std::string& path) {
    std::wstring wide;
    if (!WideFromUtf8(path, wide)) {
        m_error = Reason(GetLastError());
        return;
    }
    // Others may read the image while it is hashed, but not change it under us.
    const HANDLE file =
        CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Saved first, because GetFileAttributesW may overwrite the thread's last error.
        const DWORD nError = GetLastError();
        // Opening a folder is refused as access denied: ask what it is.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        // Absence is judged by the first error alone. The folder test must rule out
        // INVALID_FILE_ATTRIBUTES, which has every bit set and would otherwise pass for a folder.
        if (IsAbsent(nError)) {
            m_state = Opened::kMissing;
        } else if (attributes != INVALID_FILE_ATTRIBUTES &&
                   (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            m_state = Opened::kFolder;
        } else {
            m_error = Reason(nError);
        }
        return;
    }
    // A device (CON, NUL, a port) or a pipe is no image.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        m_state = Opened::kNotRegular;
        // Closed here because m_handle does not hold it yet, so the destructor would not close it.
        CloseHandle(file);
        return;
    }
    m_state = Opened::kOpened;
    m_handle = reinterpret_cast<std::intptr_t>(file);
}

FileReader::~FileReader() {
    if (m_handle != -1) CloseHandle(Handle(m_handle));
}

// Returns the bytes placed in buffer, possibly fewer than asked: 0 at the end of the file or for
// an empty buffer, nullopt on failure with the reason in m_error.
std::optional<std::size_t> FileReader::Read(std::span<char> buffer) {
    if (m_handle == -1) {
        // A reason left by the constructor is kept, since it tells more than an invalid handle
        // does.
        if (m_error.empty()) m_error = Reason(ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    // ReadFile counts in a DWORD, so one call fills at most 4294967295 bytes of a larger buffer.
    const DWORD nWanted = buffer.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(buffer.size());
    DWORD nRead = 0;
    if (!::ReadFile(Handle(m_handle), buffer.data(), nWanted, &nRead, nullptr)) {
        const DWORD nError = GetLastError();
        if (nError == ERROR_HANDLE_EOF) return 0;
        m_error = Reason(nError);
        return std::nullopt;
    }
    return nRead;
}

std::optional<FileIdentity> FileReader::Identity() const {
    if (m_handle == -1) return std::nullopt;
    return IdentityOf(Handle(m_handle));
}

std::optional<FileIdentity> IdentityAt(const std::string& path) {
    std::wstring wide;
    if (!WideFromUtf8(path, wide)) return std::nullopt;
    // Asking needs no access to the content, so it works while the file is held.
    const HANDLE file = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A folder ends here too, because opening one takes FILE_FLAG_BACKUP_SEMANTICS.
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::optional<FileIdentity> identity = IdentityOf(file);
    CloseHandle(file);
    return identity;
}

// Asks for the attributes by path and holds no handle afterwards, so the size is only that of the
// moment.
std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
    std::wstring wide;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!WideFromUtf8(path, wide) || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

// Answers false only when the system reports one of the IsAbsent codes. A path that cannot be
// converted, or one refused with access denied, counts as existing.
bool EntryExists(const std::string& path) {
    std::wstring wide;
    if (!WideFromUtf8(path, wide)) return true;
    return GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES || !IsAbsent(GetLastError());
}

}  // namespace platform
