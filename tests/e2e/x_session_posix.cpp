// xdotool driven without a shell, and bounded waits on what it finds.
#include "tests/e2e/x_session_posix.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <thread>

extern char** environ;

namespace testing_support {

std::string Xdotool(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>("xdotool")};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    const bool started =
        posix_spawnp(&pid, "xdotool", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
    close(fds[0]);
    if (started) waitpid(pid, nullptr, 0);
    return output;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string WaitForWindow(pid_t pid, const std::string& name, std::chrono::seconds limit) {
    std::string window;
    WaitUntil(
        [&] {
            std::istringstream found(Xdotool({"search", "--all", "--onlyvisible", "--pid",
                                              std::to_string(pid), "--name", name}));
            found >> window;
            return !window.empty();
        },
        limit);
    return window;
}

std::string WindowName(const std::string& window) {
    std::string name = Xdotool({"getwindowname", window});
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

bool Focus(const std::string& window, std::chrono::seconds limit) {
    return WaitUntil(
        [&] {
            Xdotool({"windowfocus", window});
            std::string focused = Xdotool({"getwindowfocus"});
            if (!focused.empty() && focused.back() == '\n') focused.pop_back();
            return focused == window;
        },
        limit);
}

bool Running(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

bool EscapeEndsIt(pid_t pid, std::chrono::milliseconds limit) {
    return WaitUntil(
        [&] {
            Xdotool({"key", "Escape"});
            return WaitUntil([&] { return !Running(pid); }, std::chrono::seconds(1));
        },
        limit);
}

}  // namespace testing_support
