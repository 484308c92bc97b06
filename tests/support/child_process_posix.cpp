// The platform's child, with the leftovers of a child ended with it.
#include "tests/support/child_process_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>

#include "platform/process_table_posix.h"

namespace testing_support {
namespace {

// A pseudo-terminal: its master side, read here, then the side the child writes to.
std::optional<std::array<int, 2>> OpenTerminal() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[64];
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        if (master >= 0) close(master);
        return std::nullopt;
    }
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
    const int side = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (side >= 0) return std::array<int, 2>{master, side};
    close(master);
    return std::nullopt;
}

}  // namespace

// The snapshot is taken before anything starts, so Leftovers can tell what this child leaves
// behind from children the process already had.
Child::Child(const std::vector<std::string>& args, const ChildOptions& options)
    : m_before(LiveChildrenOf(getpid())) {
    // Whatever a child leaves running comes to this process, which then ends it.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    if (args.empty()) return;
    const std::optional<std::array<int, 2>> terminal =
        options.terminalColumns > 0 ? OpenTerminal() : std::nullopt;
    // With no terminal to give, nothing starts: Pid() is then -1 and Finish returns status -1 with
    // empty output.
    if (options.terminalColumns > 0 && !terminal) return;
    if (terminal) m_terminal = (*terminal)[0];
    const platform::ChildOptions start{.stdinFromNull = false,
                                       .closed = options.closed,
                                       .ownGroup = options.ownGroup,
                                       .sigpipeBlocked = false,
                                       .channel = terminal};
    m_child.emplace(args.front(), args, start);
    ResizeTerminal(options.terminalColumns, options.terminalRows);
}

void Child::ResizeTerminal(int columns, int rows) const {
    // Without a terminal this does nothing, which lets the constructor call it unconditionally.
    if (m_terminal < 0) return;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(m_terminal, TIOCSWINSZ, &size);
}

Child::~Child() {
    // A status already collected by Finish means the child is gone, and its pid may belong to
    // another process by now.
    if (m_child && m_status < 0) {
        m_child->Signal(SIGKILL);
        // A killed child ends.
        m_child->Wait();
    }
    m_child.reset();
    KillLeftovers();
}

pid_t Child::Pid() const { return m_child && m_child->Started() ? m_child->Pid() : -1; }

std::vector<pid_t> Child::Leftovers() const {
    std::vector<pid_t> leftovers;
    for (const platform::ProcessEntry& info : platform::Processes()) {
        // State is not checked, so ended but uncollected processes are listed too and the callers
        // can reap them.
        if (info.parent == getpid() && info.pid != Pid() &&
            std::find(m_before.begin(), m_before.end(), info.pid) == m_before.end()) {
            leftovers.push_back(info.pid);
        }
    }
    return leftovers;
}

void Child::KillLeftovers() {
    for (pid_t pid : Leftovers()) {
        // The leftover's whole group is tried first; that fails when it leads no group, and then
        // the process alone is killed.
        if (kill(-pid, SIGKILL) != 0) kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool Child::ReadMore(const Deadline& deadline) {
    char buffer[4096];
    const std::size_t n = m_child ? m_child->Read(buffer, sizeof buffer, deadline.End()) : 0;
    m_output.append(buffer, n);
    return n > 0;
}

bool Child::ReadUntil(const std::string& text, std::chrono::milliseconds limit) {
    return ReadUntil(text, 1, limit);
}

bool Child::ReadUntil(const std::string& text, int times, std::chrono::milliseconds limit) {
    const Deadline deadline(limit);
    // Counts from the start of all output so far, without overlaps: in "aaa", "aa" is found at 0,
    // the search resumes at 2, and the count is 1. Text that was read earlier counts, so the call
    // may return without reading.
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
    // Without a child Pid() is -1, and negating it would send the signal to process 1.
    if (Pid() > 0) kill(-Pid(), signal);
}

ChildOutcome Child::Finish(std::chrono::milliseconds limit) {
    const Deadline deadline(limit);
    // Output is drained before the wait, since a child blocked on a full pipe would never exit.
    // Both steps share one deadline.
    while (ReadMore(deadline)) {
    }
    // Once a status is stored, a second Finish skips the wait and returns the same outcome;
    // WaitForLeftovers relies on this.
    if (m_child && m_status < 0 && m_child->Started()) {
        if (const std::optional<int> status = m_child->Wait(deadline.End())) {
            m_status = *status;
        } else {
            m_child->Signal(SIGKILL);
            m_child->Wait();
            // m_status stays -1 here, so it is the empty m_child that stops a later Finish or the
            // destructor from signalling this child again.
            m_child.reset();
            m_output +=
                "\n[still running after " + std::to_string(limit.count()) + " ms: killed]\n";
        }
    }
    return ChildOutcome{m_status, m_output};
}

bool Child::WaitForLeftovers(std::chrono::milliseconds limit) {
    const Deadline deadline(limit);
    Finish(limit);
    // Those that ended are collected; the child's own children were adopted when it ended.
    const bool ended = deadline.Until([&] {
        const std::vector<pid_t> leftovers = Leftovers();
        // waitpid gives 0 only for a process still running; one that ended is reaped by the same
        // call. The list is taken afresh each round because an ended leftover may pass its own
        // children on to this process.
        return std::count_if(leftovers.begin(), leftovers.end(),
                             [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }) == 0;
    });
    if (!ended) KillLeftovers();
    return ended;
}

ChildOutcome RunChild(const std::vector<std::string>& args, const ChildOptions& options) {
    return Child(args, options).Finish();
}

int ProcessEntries(pid_t pid, const char* what) {
    DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/" + what).c_str());
    if (!dir) return -1;
    // Skips "." and "..". When a process counts its own "fd", the descriptor opened here for the
    // listing is included.
    int count = 0;
    while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

std::vector<pid_t> LiveChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    for (const platform::ProcessEntry& info : platform::Processes()) {
        // State Z is a process that has ended but has not been waited for.
        if (info.parent == pid && info.state != 'Z') children.push_back(info.pid);
    }
    return children;
}

}  // namespace testing_support
