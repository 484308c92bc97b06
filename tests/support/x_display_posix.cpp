// Xvfb picks a free display number and writes it to -displayfd once it accepts clients, so
// displays started at once never collide.
#include "tests/support/x_display_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/deadline.h"

extern char** environ;

namespace testing_support {
namespace {

// Where Xvfb finds the pipe's write end.
constexpr int kDisplayFd = 9;

}  // namespace

PrivateXDisplay::PrivateXDisplay() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_problem = "no pipe for Xvfb";
        return;
    }
    const std::string displayFd = std::to_string(kDisplayFd);
    // Without -noreset the server resets whenever its last client leaves, as each xdotool call
    // does, and a program connecting at that moment may be turned away.
    const char* const argv[] = {"Xvfb",     "-displayfd",   displayFd.c_str(), "-screen",
                                "0",        "1280x1024x24", "-nolisten",       "tcp",
                                "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kDisplayFd);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int error =
        posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (error != 0) {
        m_pid = -1;
        m_problem = "Xvfb cannot be started";
        close(fds[0]);
        return;
    }
    std::string number;
    const Deadline deadline;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (number.find('\n') == std::string::npos) {
        const int n = poll(&ready, 1, deadline.Milliseconds());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || read(fds[0], &c, 1) != 1) break;
        number += c;
    }
    close(fds[0]);
    if (number.size() < 2 || number.back() != '\n') {
        m_problem = deadline.Passed() ? "Xvfb did not take clients within a minute"
                                      : "Xvfb ended without a display";
        return;
    }
    number.pop_back();
    m_name = ":" + number;
}

PrivateXDisplay::~PrivateXDisplay() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

}  // namespace testing_support
