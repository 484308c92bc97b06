// posix_spawn, never a shell; the waits with a limit use epoll, whose calls have no fortified
// variants that the package's hardening check would miss.
#include "platform/child_process_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

// The constructor starts the child with its output on a pipe or a given channel, Read takes that
// output piece by piece, and Wait collects the exit status once and keeps it for later calls. Time
// limits in both go through ReadyBefore, on the output's descriptor or on one that stands for the
// process. A caller that expects much output reads it before waiting without a limit, as a full
// pipe blocks the child's writes.
extern char** environ;

namespace platform {
namespace {

// Whether fd turns readable (or its writers all go) before end.
bool ReadyBefore(int fd, std::chrono::steady_clock::time_point end) {
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0) return false;
    epoll_event event{};
    event.events = EPOLLIN;
    int nReady = 0;
    if (epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0) {
        do {
            // Worked out anew after each interruption, so signals do not stretch the limit.
            // Rounding up makes 0.4 ms left a wait of 1 ms; a limit already past becomes 0, one
            // look without waiting.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            nReady = epoll_wait(epoll, &event, 1,
                                static_cast<int>(std::max<long long>(0, left.count())));
        } while (nReady < 0 && errno == EINTR);
    }
    close(epoll);
    return nReady > 0;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& argv,
                           const ChildOptions& options)
    : m_ownGroup(options.ownGroup) {
    int fds[2];
    if (options.channel) {
        fds[0] = (*options.channel)[0];
        fds[1] = (*options.channel)[1];
    } else if (pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    if (argv.empty()) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const auto closed = [&](int fd) {
        return std::find(options.closed.begin(), options.closed.end(), fd) != options.closed.end();
    };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.stdinFromNull)
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The child carries out these actions in the order added, so the write end is copied before
    // closefrom shuts the original.
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (closed(fd)) {
            posix_spawn_file_actions_addclose(&actions, fd);
        } else {
            posix_spawn_file_actions_adddup2(&actions, fds[1], fd);
        }
    }
    // Whatever this process holds open without close-on-exec (a library's files, a claim)
    // stays here.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    short flags = 0;
    if (options.ownGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 stands for the child's own pid, which is why Signal can reach the group as
        // -m_pid.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    if (options.sigpipeBlocked) {
        sigset_t mask;
        sigemptyset(&mask);
        sigaddset(&mask, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &mask);
        flags |= POSIX_SPAWN_SETSIGMASK;
    }
    posix_spawnattr_setflags(&attributes, flags);
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), &actions, &attributes, args.data(), environ) == 0)
        m_pid = pid;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies; left open here, this end would keep Read from ever seeing the
    // output's end.
    close(fds[1]);
    m_read = fds[0];
}

ChildProcess::~ChildProcess() {
    if (m_read >= 0) close(m_read);
    // A result of 0 means the child still runs and a thread must collect it; one that has ended is
    // collected by this very call.
    if (Started() && !m_waited && waitpid(m_pid, nullptr, WNOHANG) == 0) {
        const pid_t pid = m_pid;
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    }
}

std::size_t ChildProcess::Read(char* buffer, std::size_t size, WaitLimit limit) {
    for (;;) {
        if (m_read < 0 || (limit && !ReadyBefore(m_read, *limit))) return 0;
        const ssize_t n = read(m_read, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        // An error also counts as the end: reading a pseudo-terminal fails with EIO once its other
        // side is closed.
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

std::optional<int> ChildProcess::Wait(WaitLimit limit) {
    if (!Started()) return std::nullopt;
    if (!m_waited && limit) {
        // The process's descriptor turns readable when it ends.
        const int process = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
        const bool ended = process >= 0 && ReadyBefore(process, *limit);
        if (process >= 0) close(process);
        if (!ended) return std::nullopt;
    }
    while (!m_waited) {
        if (waitpid(m_pid, &m_status, 0) == m_pid) {
            m_waited = true;
        } else if (errno != EINTR) {
            return std::nullopt;
        }
    }
    // Exit status 3 gives 3; an end by SIGKILL (9) gives 137.
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
}

void ChildProcess::Signal(int signal) const {
    // For a child that never started, kill would get -1, which means every process this one may
    // signal.
    if (Started()) kill(m_ownGroup ? -m_pid : m_pid, signal);
}

}  // namespace platform
