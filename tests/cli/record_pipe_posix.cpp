// mkfifo, and a read end that is also a write end, so the pipe never ends while it is open.
#include "tests/cli/record_pipe_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/wait_until.h"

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

bool RecordPipe::Read(int milliseconds) {
    if (m_fd < 0) return false;
    pollfd ready{m_fd, POLLIN, 0};
    const int n = poll(&ready, 1, milliseconds);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(m_fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    m_text.append(buffer, static_cast<std::size_t>(got));
    return true;
}

::testing::AssertionResult RecordPipe::WaitFor(const std::string& text,
                                               std::chrono::milliseconds limit) {
    // This end also writes, so the pipe never ends: only the limit stops a wait in vain.
    if (m_fd < 0) return ::testing::AssertionFailure() << m_file << " was never opened";
    const Deadline deadline(limit);
    while (m_text.find(text) == std::string::npos) {
        if (deadline.Passed()) {
            return WaitedInVain("\"" + text + "\" in " + m_file.string(), limit) << "; it holds:\n"
                                                                                 << m_text;
        }
        Read(deadline.Milliseconds());
    }
    return ::testing::AssertionSuccess();
}

std::string RecordPipe::Text() {
    while (Read(0)) {
    }
    return m_text;
}

}  // namespace testing_support
