// Starting a program on POSIX, the one way the tool and its tests do it: no shell, stdout and
// stderr on one pipe that this process reads, and no descriptor of this process but the ones
// named here.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ChildOptions {
    // stdin from the null device instead of this process's own.
    bool stdinFromNull = false;
    // Of stdout and stderr (1, 2): those the child starts without instead of on the pipe.
    std::vector<int> closed;
    // The child leads a process group of its own: a terminal's Ctrl-C does not reach it.
    bool ownGroup = false;
    // The child starts with SIGPIPE blocked: a write to a pipe whose reader has gone fails
    // instead of ending it half-way.
    bool sigpipeBlocked = false;
    // The two ends the output takes instead of a fresh pipe, both given over here: the one
    // read here, then the one the child writes to (a pseudo-terminal's sides).
    std::optional<std::array<int, 2>> channel;
};

// When a wait gives up; none: it waits as long as it takes.
using WaitLimit = std::optional<std::chrono::steady_clock::time_point>;

class ChildProcess {
  public:
    // program: a path is started as it is, a bare name is looked for on PATH as execvp looks
    // (where an empty entry or "." is the working folder), so a caller that must not run a file
    // of the working folder names its program by path. argv: the words, argv[0] first.
    ChildProcess(const std::string& program, const std::vector<std::string>& argv,
                 const ChildOptions& options = {});
    // A child not waited for is collected when it ends, without waiting for it here.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // Up to size bytes of the output as they come: how many; 0 at the output's end, or when
    // limit passes first.
    std::size_t Read(char* buffer, std::size_t size, WaitLimit limit = {});
    // The exit status, or 128 + the signal that ended it; none when limit passes first, or
    // when the child never started.
    std::optional<int> Wait(WaitLimit limit = {});
    // Sends signal to the child, or to its process group when it leads one.
    void Signal(int signal) const;

  private:
    pid_t m_pid = -1;
    int m_read = -1;
    bool m_ownGroup = false;
    bool m_waited = false;
    int m_status = 0;  // as waitpid gave it, once waited
};

}  // namespace platform
