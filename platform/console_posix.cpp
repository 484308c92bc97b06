// Console services on POSIX; the programs this process started are found in Linux's /proc.
#include "platform/console_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"
#include "platform/process_table_posix.h"

namespace platform {
namespace {

volatile sig_atomic_t g_interrupts = 0;
volatile sig_atomic_t g_ending = 0;    // the signal that ends the session, once one came
int g_endingPipe = -1;                 // written to when it comes, for CatchEnding
const char* g_program = "the runner";  // who was told to end

void OnInterrupt(int) { g_interrupts = g_interrupts + 1; }

// A logout's SIGHUP, or the SIGTERM of a shutdown or of kill: as a closing console on Windows,
// the process is to leave soon, with no time to wait for a fastboot command.
void OnEnding(int signal) {
    g_ending = signal;
    g_interrupts = g_interrupts + 1;
    if (g_endingPipe >= 0) {
        const int saved = errno;
        const char byte = 1;
        (void)!write(g_endingPipe, &byte, 1);
        errno = saved;
    }
}

void OnBrokenPipe(int) {}

void CatchEndingSignals(bool bInterruptEnds) {
    struct sigaction action {};
    action.sa_handler = OnEnding;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    if (bInterruptEnds) sigaction(SIGINT, &action, nullptr);
}

}  // namespace

void EnsureStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        // Every lower descriptor is open by now, so the null device lands on fd itself.
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
    // Output into a pipe whose reader is gone (a tee ended by the same Ctrl-C) fails the write
    // instead of ending the process before it says where the device was left. A handler, not
    // SIG_IGN, so that the programs we start get the default back.
    struct sigaction action {};
    action.sa_handler = OnBrokenPipe;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

Terminal TerminalOf(std::FILE* stream) {
    return isatty(fileno(stream)) ? Terminal::kEscapes : Terminal::kNone;
}

// Nothing here changes a terminal's modes.
void RestoreTerminal() {}

bool SamePlace(std::FILE* first, std::FILE* second) {
    struct stat one {
    }, two{};
    if (fstat(fileno(first), &one) != 0 || fstat(fileno(second), &two) != 0) return false;
    return one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

void CatchInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    CatchEndingSignals(false);
}

int CatchEnding(const char* strProgram) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    g_program = strProgram;
    g_endingPipe = ends[1];
    // A program without a brake to put on ends at a terminal's Ctrl-C as at a logout.
    CatchEndingSignals(true);
    return ends[0];
}

int InterruptCount() { return g_interrupts; }

bool ConsoleClosing() { return g_ending != 0; }

std::string ClosingCause() {
    if (g_ending == SIGHUP) return "the terminal hung up (SIGHUP)";
    if (g_ending == SIGINT) return "Ctrl-C reached " + std::string(g_program) + " (SIGINT)";
    return std::string(g_program) + " was told to end (SIGTERM)";
}

void EndChildPrograms() {
    const pid_t self = getpid();
    for (const ProcessEntry& process : Processes()) {
        if (process.parent != self) continue;
        // A fastboot command leads a group of its own, which ends with it.
        if (kill(-process.pid, SIGKILL) != 0) kill(process.pid, SIGKILL);
    }
}

std::filesystem::path PathFromArgument(const std::string& argument) { return argument; }

std::string ShownPath(const std::filesystem::path& path, std::FILE*) { return path.string(); }

}  // namespace platform
