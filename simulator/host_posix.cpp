// The simulator on Linux: /proc/self/exe, argv joined by spaces, write(2), flock(2).
// Image paths written for Windows work too: backslashes become slashes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "simulator/host.h"
#include "simulator/record_file.h"

namespace simulator {

// Failures here come back as text or as a quiet stop, and system calls that a signal interrupts
// are tried again. The log append opens, writes and closes within one call, while a lock keeps its
// descriptor open from constructor to destructor, because the open descriptor is what carries the
// lock.
std::filesystem::path OwnFolder(const char* pszArgv0) {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without /proc the program name is resolved against the current directory, so a name found
    // through PATH gives the wrong folder unless the call starts there.
    if (error) exe = std::filesystem::absolute(pszArgv0, error);
    return exe.parent_path();
}

std::string ReceivedCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) line += ' ';
        line += argv[i];
    }
    return line;
}

std::string HostPath(const std::string& strPath) {
    std::string path = strPath;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

std::string_view ConsoleLineEnd() { return "\n"; }

void WriteOutput(Stream stream, const std::string& bytes) {
    const int fd = stream == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // An output that nobody reads any more ends the writing without an error.
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::string AppendWhole(const std::filesystem::path& path, const std::string& bytes) {
    // O_APPEND moves to the end and writes as one step.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return CannotWrite(path, std::strerror(errno));
    ssize_t written;
    while ((written = write(fd, bytes.data(), bytes.size())) < 0 && errno == EINTR) {
    }
    // Taken before close, which may overwrite errno.
    const int error = written < 0 ? errno : 0;
    close(fd);
    if (error) return CannotWrite(path, std::strerror(error));
    // The rest is not written in a second call, since another process's record could land between
    // the two pieces.
    if (static_cast<std::size_t>(written) != bytes.size()) return CannotWrite(path, "short write");
    return {};
}

FileLock::FileLock(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        m_strError = CannotWrite(path, std::strerror(errno));
        return;
    }
    while (flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        m_strError = CannotWrite(path, std::strerror(errno));
        close(fd);
        return;
    }
    // Set only once the lock is held, so the destructor closes nothing after a failure.
    m_handle = fd;
}

FileLock::~FileLock() {
    if (m_handle >= 0) close(static_cast<int>(m_handle));
}

}  // namespace simulator
