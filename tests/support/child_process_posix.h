// Starting a child directly and following what it prints: for the runner's process tests and
// for the benchmarks' floors. Every wait is on an event (output, exit), never on a clock; a
// limit far above it only ends a wait in vain.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process_posix.h"
#include "tests/support/deadline.h"

namespace testing_support {

struct ChildOutcome {
    int status = -1;     // exit status, or 128 + the signal that ended it; -1: killed at the limit
    std::string output;  // stdout and stderr together, in pipe order
};

struct ChildOptions {
    // The child leads a process group of its own, as a terminal's foreground job does.
    bool ownGroup = false;
    // Standard descriptors (0, 1, 2) the child starts without.
    std::vector<int> closed;
    // Columns and rows of a pseudo-terminal that stdout and stderr go to instead of a pipe,
    // as in a terminal window; none when zero.
    int terminalColumns = 0;
    int terminalRows = 0;
};

// A child started without a shell, stdout and stderr on one pipe. When it goes, it ends the
// child's group and every process the child left behind (this process adopts them): every
// child of this process but those it already had when the child started, such as an X server.
class Child {
  public:
    explicit Child(const std::vector<std::string>& args, const ChildOptions& options = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const;
    // Reads until the output holds text; false when the output ends or limit passes first.
    bool ReadUntil(const std::string& text, std::chrono::milliseconds limit = kWaitLimit);
    // The same, until the output holds text that many times.
    bool ReadUntil(const std::string& text, int times,
                   std::chrono::milliseconds limit = kWaitLimit);
    const std::string& Output() const { return m_output; }
    // Sends signal to the child's process group, as a terminal sends its Ctrl-C.
    void SignalGroup(int signal) const;
    // The child's pseudo-terminal takes this size, as a terminal window resized.
    void ResizeTerminal(int columns, int rows) const;
    // Reads the output to its end and waits for the child's exit. A child still running when
    // limit has passed is killed: status -1, and the output says so.
    ChildOutcome Finish(std::chrono::milliseconds limit = kWaitLimit);
    // After Finish: waits until every process the child left behind has ended on its own;
    // false, with them killed, when one still runs once limit has passed.
    [[nodiscard]] bool WaitForLeftovers(std::chrono::milliseconds limit = kWaitLimit);

  private:
    // Reads what comes before the deadline; false at the output's end or the deadline.
    bool ReadMore(const Deadline& deadline);
    // This process's children that the child left behind, ended ones included.
    std::vector<pid_t> Leftovers() const;
    void KillLeftovers();

    std::optional<platform::ChildProcess> m_child;  // none once killed at a limit
    int m_terminal = -1;  // the pseudo-terminal's side that m_child reads, if it has one
    std::string m_output;
    int m_status = -1;
    std::vector<pid_t> m_before;  // this process's children when the child started
};

// Starts args and waits for it.
ChildOutcome RunChild(const std::vector<std::string>& args, const ChildOptions& options = {});

// The running (not yet ended) children of pid.
std::vector<pid_t> LiveChildrenOf(pid_t pid);

// The entries of Linux's /proc/PID/<what>: "task" counts its threads, "fd" its open files;
// -1 once it has gone.
int ProcessEntries(pid_t pid, const char* what);

}  // namespace testing_support
