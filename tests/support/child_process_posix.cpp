// posix_spawn with stdout and stderr on one pipe; the leftovers of a child end with it.
#include "tests/support/child_process_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testing_support {
namespace {

struct ProcessInfo {
    pid_t pid = 0;
    char state = 0;
    pid_t parent = 0;
};

std::vector<ProcessInfo> Processes() {
    std::vector<ProcessInfo> processes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string line;
        std::getline(std::ifstream(entry.path() / "stat"), line);
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        ProcessInfo info;
        info.pid = static_cast<pid_t>(std::stol(name));
        std::istringstream(line.substr(close + 1)) >> info.state >> info.parent;
        processes.push_back(info);
    }
    return processes;
}

int StatusOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

Child::Child(const std::vector<std::string>& args, const ChildOptions& options)
    : m_ownGroup(options.ownGroup), m_before(LiveChildrenOf(getpid())) {
    // Whatever a child leaves running comes to this process, which then ends it.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (argv.size() < 2 || pipe2(fds, O_CLOEXEC) != 0) return;
    const bool outClosed = std::count(options.closed.begin(), options.closed.end(), 1) > 0;
    const bool errClosed = std::count(options.closed.begin(), options.closed.end(), 2) > 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outClosed) posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (!errClosed) posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    for (int fd : options.closed) posix_spawn_file_actions_addclose(&actions, fd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (m_ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0) m_pid = pid;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    m_read = fds[0];
}

Child::~Child() {
    if (m_read >= 0) close(m_read);
    if (m_pid > 0 && m_status < 0) {
        kill(m_ownGroup ? -m_pid : m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    KillLeftovers();
}

std::vector<pid_t> Child::Leftovers() const {
    std::vector<pid_t> leftovers;
    for (const ProcessInfo& info : Processes()) {
        if (info.parent == getpid() && info.pid != m_pid &&
            std::find(m_before.begin(), m_before.end(), info.pid) == m_before.end()) {
            leftovers.push_back(info.pid);
        }
    }
    return leftovers;
}

void Child::KillLeftovers() {
    for (pid_t pid : Leftovers()) {
        if (kill(-pid, SIGKILL) != 0) kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool Child::ReadMore(const Deadline& deadline) {
    char buffer[4096];
    for (;;) {
        if (m_read < 0) return false;
        pollfd ready{m_read, POLLIN, 0};
        const int nReady = poll(&ready, 1, deadline.Milliseconds());
        if (nReady < 0 && errno == EINTR) continue;
        if (nReady <= 0) return false;
        const ssize_t n = read(m_read, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        m_output.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
}

bool Child::ReadUntil(const std::string& text, std::chrono::milliseconds limit) {
    return ReadUntil(text, 1, limit);
}

bool Child::ReadUntil(const std::string& text, int times, std::chrono::milliseconds limit) {
    const Deadline deadline(limit);
    const auto held = [&] {
        int count = 0;
        for (std::size_t at = m_output.find(text); at != std::string::npos && count < times;
             at = m_output.find(text, at + text.size())) {
            ++count;
        }
        return count == times;
    };
    while (!held()) {
        if (!ReadMore(deadline)) return false;
    }
    return true;
}

void Child::SignalGroup(int signal) const {
    if (m_pid > 0) kill(-m_pid, signal);
}

ChildOutcome Child::Finish(std::chrono::milliseconds limit) {
    const Deadline deadline(limit);
    while (ReadMore(deadline)) {
    }
    if (m_pid > 0 && m_status < 0) {
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(m_pid, &status, WNOHANG)) == 0 && !deadline.Passed()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ended == m_pid) {
            m_status = StatusOf(status);
        } else {
            kill(m_ownGroup ? -m_pid : m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
            m_output +=
                "\n[still running after " + std::to_string(limit.count()) + " ms: killed]\n";
        }
    }
    return ChildOutcome{m_status, m_output};
}

bool Child::WaitForLeftovers(std::chrono::milliseconds limit) {
    const Deadline deadline(limit);
    Finish(limit);
    for (;;) {
        // Those that ended are collected; the child's own children were adopted when it ended.
        const std::vector<pid_t> leftovers = Leftovers();
        const bool running = std::count_if(leftovers.begin(), leftovers.end(), [](pid_t pid) {
                                 return waitpid(pid, nullptr, WNOHANG) == 0;
                             }) > 0;
        if (!running) return true;
        if (deadline.Passed()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    KillLeftovers();
    return false;
}

ChildOutcome RunChild(const std::vector<std::string>& args, const ChildOptions& options) {
    return Child(args, options).Finish();
}

int ProcessEntries(pid_t pid, const char* what) {
    DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/" + what).c_str());
    if (!dir) return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

std::vector<pid_t> LiveChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    for (const ProcessInfo& info : Processes()) {
        if (info.parent == pid && info.state != 'Z') children.push_back(info.pid);
    }
    return children;
}

}  // namespace testing_support
