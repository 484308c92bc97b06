// mkfifo, and a read end that is also a write end, so the pipe never ends while it is open.
#include "tests/cli/record_pipe_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace testing_support {

RecordPipe::RecordPipe(const std::filesystem::path& file) : m_file(file) {
    std::filesystem::remove(file);
    mkfifo(file.c_str(), 0600);
}

RecordPipe::~RecordPipe() {
    if (m_fd >= 0) close(m_fd);
}

void RecordPipe::Open() {
    if (m_fd < 0) m_fd = open(m_file.c_str(), O_RDWR | O_CLOEXEC);
}

bool RecordPipe::Read(bool wait) {
    if (m_fd < 0) return false;
    pollfd ready{m_fd, POLLIN, 0};
    const int n = poll(&ready, 1, wait ? -1 : 0);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(m_fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    m_text.append(buffer, static_cast<std::size_t>(got));
    return true;
}

std::string RecordPipe::WaitFor(const std::string& text) {
    while (m_text.find(text) == std::string::npos && Read(true)) {
    }
    return m_text;
}

std::string RecordPipe::Text() {
    while (Read(false)) {
    }
    return m_text;
}

}  // namespace testing_support
