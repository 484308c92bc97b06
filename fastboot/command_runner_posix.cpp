// RunCommand on POSIX: posix_spawn without a shell, stdout and stderr on one pipe; a folder
// without its own fastboot uses the system's. Each child leads a process group of its own, so
// a terminal's Ctrl-C never cuts a write short.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fastboot/command_runner.h"
#include "platform/program_file.h"

extern char** environ;

namespace fastboot {
namespace {

// The fixed paths are written with backslashes; the line is split on spaces, never parsed
// by a shell, so nothing in it can change what runs.
std::vector<std::string> SplitArguments(const std::string& line) {
    std::vector<std::string> args;
    std::string current;
    for (char c : line) {
        if (c == ' ') {
            if (!current.empty()) args.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c == '\\' ? '/' : c);
        }
    }
    if (!current.empty()) args.push_back(std::move(current));
    return args;
}

// The words of line as they are started: the program by the file that runs.
std::vector<std::string> ArgumentsToRun(const std::string& line) {
    std::vector<std::string> args = SplitArguments(line);
    if (!args.empty()) args[0] = platform::ProgramToRun(args[0]);
    return args;
}

pid_t StartChild(std::vector<std::string>& args, int writeEnd, int readEnd) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, writeEnd);
    posix_spawn_file_actions_addclose(&actions, readEnd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A runner that leaves mid-write (a logout, a shutdown) closes the pipe's reading end: with
    // SIGPIPE blocked, fastboot's next line fails instead of ending it before the write is done.
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// The caller never waits for the exit; the zombie is collected without blocking it.
void Reap(pid_t pid) {
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    }
}

}  // namespace

bool ProgramCanStart(const CString& strCommand) {
    const std::vector<std::string> args = SplitArguments(strCommand.str());
    return !args.empty() && platform::ProgramProblems(platform::ProgramToRun(args[0])).empty();
}

CString RunCommand(CString strCommand, CString strArgument) {
    const CString strLine = JoinCommandLine(strCommand, strArgument);
    if (strLine.GetLength() > kMaxCommandLine) return CString();
    std::vector<std::string> args = ArgumentsToRun(strLine.str());
    if (args.empty()) return CString();

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return CString();
    const pid_t pid = StartChild(args, fds[1], fds[0]);
    close(fds[1]);

    CString strResult;
    char buffer[100];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        AppendRead(strResult, buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (pid > 0) Reap(pid);
    return strResult;
}

std::string LineAsRun(const std::string& line) {
    std::string shown;
    for (const std::string& arg : ArgumentsToRun(line)) shown += (shown.empty() ? "" : " ") + arg;
    return shown;
}

// The program is found the same way, and no descriptor but the pipe's reaches the child.
CString RunHeldCommand(CString strCommand, CString strArgument) {
    return RunCommand(std::move(strCommand), std::move(strArgument));
}

}  // namespace fastboot
