// xdotool driven without a shell, and bounded waits on what it finds.
#include "tests/e2e/x_session_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "tests/support/deadline.h"
#include "tests/support/wait_until.h"

// Runs xdotool as a child process, gathers its standard output through a pipe, and builds the
// window queries and key presses on that one call. Waiting means repeating a query or action
// inside WaitUntil until its condition holds or the limit passes. The program under test is only
// peeked at, so its exit status stays with its owner.
extern char** environ;

namespace testing_support {

std::optional<std::string> Xdotool(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>("xdotool")};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    pid_t pid = 0;
    const bool bStarted =
        posix_spawnp(&pid, "xdotool", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // With this copy left open, read would never see end of file and the loop would last until the
    // deadline.
    close(fds[1]);
    std::string output;
    const Deadline deadline;
    pollfd ready{fds[0], POLLIN, 0};
    char buffer[256];
    // Starting n at 1 lets the first poll happen; end of file, a read error or the deadline ends
    // the loop.
    for (ssize_t n = 1; n > 0 && poll(&ready, 1, deadline.Milliseconds()) == 1;) {
        if ((n = read(fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, n);
    }
    close(fds[0]);
    // This must come before the kill: pid is still 0 then, and kill(0, ...) signals the caller's
    // whole process group.
    if (!bStarted) return std::nullopt;
    if (deadline.Passed()) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (deadline.Passed() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

std::string WaitForWindow(pid_t pid, const std::string& name, std::chrono::seconds limit) {
    std::string window;
    (void)WaitUntil(
        [&] {
            // Every condition, not any (xdotool's default); it fails while none matches.
            std::istringstream(Xdotool({"search", "--all", "--onlyvisible", "--pid",
                                        std::to_string(pid), "--name", name})
                                   .value_or("")) >>
                window;
            // The extraction takes one word, so of several ids, one to a line, the first is kept.
            return !window.empty();
        },
        "a window named " + name, limit);
    return window;
}

std::string WindowName(const std::string& window) {
    std::string name = Xdotool({"getwindowname", window}).value_or("");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

::testing::AssertionResult Focus(const std::string& window, std::chrono::milliseconds limit) {
    return WaitUntil(
        [&] {
            // Asked again on every attempt, since one request may come before the window can take
            // the keyboard.
            Xdotool({"windowfocus", window});
            return Xdotool({"getwindowfocus"}).value_or("") == window + "\n";
        },
        "window " + window + " to take the keyboard", limit);
}

bool Running(pid_t pid) {
    siginfo_t info{};
    // With WNOHANG, si_pid stays 0 while the child runs; WNOWAIT leaves an ended child to be
    // reaped.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

::testing::AssertionResult EscapeEndsIt(pid_t pid, std::chrono::milliseconds limit) {
    return WaitUntil(
        [&] {
            Xdotool({"key", "Escape"});
            return static_cast<bool>(WaitUntil([&] { return !Running(pid); }, "the program to end",
                                               std::chrono::seconds(1)));
        },
        "Escape to end the program", limit);
}

}  // namespace testing_support
