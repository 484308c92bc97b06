// Console services on POSIX.
#include <signal.h>
#include <unistd.h>

#include "platform/console.h"

namespace platform {
namespace {

volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

}  // namespace

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

void CatchInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool InterruptRequested() { return g_interrupted != 0; }

std::string ProgramFile(const std::string& path) { return path; }

bool IsRunnableProgram(const std::string& file) { return access(file.c_str(), X_OK) == 0; }

}  // namespace platform
