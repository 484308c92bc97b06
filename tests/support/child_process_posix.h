// Starting a child directly and following what it prints: for the runner's process tests and
// for the benchmarks' floors. Every wait is on an event (output, exit), never on a clock.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

struct ChildOutcome {
    int status = -1;     // exit status, or 128 + the signal that ended it
    std::string output;  // stdout and stderr together, in pipe order
};

struct ChildOptions {
    // The child leads a process group of its own, as a terminal's foreground job does.
    bool ownGroup = false;
    // Standard descriptors (0, 1, 2) the child starts without.
    std::vector<int> closed;
};

// A child started without a shell, stdout and stderr on one pipe. When it goes, it ends the
// child's group and every process the child left behind (this process adopts them). One at a
// time: it takes every child of this process for its own.
class Child {
  public:
    explicit Child(const std::vector<std::string>& args, const ChildOptions& options = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return m_pid; }
    // Reads until the output holds text; false when the output ends first.
    bool ReadUntil(const std::string& text);
    const std::string& Output() const { return m_output; }
    // Sends signal to the child's process group, as a terminal sends its Ctrl-C.
    void SignalGroup(int signal) const;
    // Reads the output to its end and waits for the child's exit.
    ChildOutcome Finish();
    // After Finish: waits until every process the child left behind has ended on its own.
    void WaitForLeftovers();

  private:
    bool ReadMore();

    pid_t m_pid = -1;
    int m_read = -1;
    bool m_ownGroup = false;
    std::string m_output;
    int m_status = -1;
};

// Starts args and waits for it.
ChildOutcome RunChild(const std::vector<std::string>& args, const ChildOptions& options = {});

// The running (not yet ended) children of pid.
std::vector<pid_t> LiveChildrenOf(pid_t pid);

// The entries of Linux's /proc/PID/<what>: "task" counts its threads, "fd" its open files;
// -1 once it has gone.
int ProcessEntries(pid_t pid, const char* what);

}  // namespace testing_support
