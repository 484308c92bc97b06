// The simulator on Linux: /proc/self/exe, argv joined by spaces, write(2).
// Image paths written for Windows work too: backslashes become slashes.
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "simulator/host.h"

namespace simulator {

std::filesystem::path OwnFolder(const char* pszArgv0) {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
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
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace simulator
