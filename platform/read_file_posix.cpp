// Reading files on POSIX: the open never waits, and fstat decides what the file is before a
// byte of it is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/read_file.h"

namespace platform {
namespace {

std::string Reason(int nError) { return std::generic_category().message(nError); }

// As std::filesystem has it: a path through a file names nothing either.
bool IsAbsent(int nError) { return nError == ENOENT || nError == ENOTDIR; }

FileIdentity IdentityOf(const struct stat& info) {
    FileIdentity identity;
    identity.nVolume = static_cast<std::uint64_t>(info.st_dev);
    identity.nFile = static_cast<std::uint64_t>(info.st_ino);
    identity.nSize = static_cast<std::uint64_t>(info.st_size);
    identity.nWritten = std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
    // The change time follows every write and rename, and only root can set it back.
    identity.nChanged = std::int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec;
    return identity;
}

}  // namespace

FileReader::FileReader(const std::string& path) {
    // O_NONBLOCK: opening a FIFO that has no writer, or some devices, would wait otherwise.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    struct stat info {};
    if (fd < 0) {
        const int nError = errno;
        // A folder we may not open is still a folder to the user.
        if (IsAbsent(nError)) {
            m_state = Opened::kMissing;
        } else if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            m_state = Opened::kFolder;
        } else {
            m_error = Reason(nError);
        }
        return;
    }
    if (::fstat(fd, &info) != 0) {
        m_error = Reason(errno);
    } else if (S_ISDIR(info.st_mode)) {
        m_state = Opened::kFolder;
    } else if (!S_ISREG(info.st_mode)) {
        m_state = Opened::kNotRegular;
    } else {
        m_state = Opened::kOpened;
        m_handle = fd;
        return;
    }
    ::close(fd);
}

FileReader::~FileReader() {
    if (m_handle >= 0) ::close(static_cast<int>(m_handle));
}

std::optional<std::size_t> FileReader::Read(std::span<char> buffer) {
    if (m_handle < 0) {
        if (m_error.empty()) m_error = Reason(EBADF);
        return std::nullopt;
    }
    for (;;) {
        const ssize_t nRead = ::read(static_cast<int>(m_handle), buffer.data(), buffer.size());
        if (nRead >= 0) return static_cast<std::size_t>(nRead);
        if (errno == EINTR) continue;
        m_error = Reason(errno);
        return std::nullopt;
    }
}

std::optional<FileIdentity> FileReader::Identity() const {
    struct stat info {};
    if (m_handle < 0 || ::fstat(static_cast<int>(m_handle), &info) != 0) return std::nullopt;
    return IdentityOf(info);
}

std::optional<FileIdentity> IdentityAt(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return IdentityOf(info);
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

bool EntryExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || !IsAbsent(errno);
}

}  // namespace platform
