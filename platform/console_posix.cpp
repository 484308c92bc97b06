// Console services on POSIX; the programs this process started are found in Linux's /proc.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/console.h"

namespace platform {
namespace {

constexpr char kElfMagic[] =
    "\x7f"
    "ELF";

volatile sig_atomic_t g_interrupts = 0;

void OnInterrupt(int) { g_interrupts = g_interrupts + 1; }

// What an ELF header says about the machine: class, byte order and machine number.
std::string ElfMachine(const std::string& head) {
    if (head.size() < 20 || head.compare(0, 4, kElfMagic) != 0) return {};
    return head.substr(4, 2) + head.substr(18, 2);
}

std::string HeadOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    char buffer[256];
    in.read(buffer, sizeof buffer);
    return std::string(buffer, static_cast<std::size_t>(in.gcount()));
}

// The interpreter a "#!" line names: its first word.
std::string Interpreter(const std::string& head) {
    const std::string line = head.substr(2, head.find('\n') - 2);
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    return line.substr(start, line.find_first_of(" \t\r", start) - start);
}

}  // namespace

void EnsureStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        // Every lower descriptor is open by now, so the null device lands on fd itself.
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
}

Terminal TerminalOf(std::FILE* stream) {
    return isatty(fileno(stream)) ? Terminal::kEscapes : Terminal::kNone;
}

void CatchInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

int InterruptCount() { return g_interrupts; }

void EndChildPrograms() {
    const pid_t self = getpid();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string line;
        std::getline(std::ifstream(entry.path() / "stat"), line);
        // "pid (name) state parent ...": the name may hold spaces and parentheses.
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        char state = 0;
        pid_t parent = 0;
        if (!(fields >> state >> parent) || parent != self) continue;
        const pid_t child = static_cast<pid_t>(std::stol(name));
        // A fastboot command leads a group of its own, which ends with it.
        if (kill(-child, SIGKILL) != 0) kill(child, SIGKILL);
    }
}

std::string ProgramFile(const std::string& path) { return path; }

std::string ProgramToRun(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) return path;
    const std::string name = std::filesystem::path(path).filename().string();
    const char* const search = std::getenv("PATH");
    std::istringstream folders(search ? search : "");
    // An empty entry would mean the working folder, which has just been looked at.
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (folder.empty()) continue;
        const std::string file = folder + "/" + name;
        if (stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(file.c_str(), X_OK) == 0) {
            return file;
        }
    }
    return path;
}

std::vector<std::string> ProgramProblems(const std::string& file) {
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) return {"is missing"};
    if (S_ISDIR(info.st_mode)) return {"is a folder, not a program"};
    if (!S_ISREG(info.st_mode)) return {"is not a file"};
    std::vector<std::string> problems;
    if (access(file.c_str(), X_OK) != 0)
        problems.push_back("may not be executed (no x permission)");
    if (access(file.c_str(), R_OK) != 0) {
        problems.push_back("cannot be read");
        return problems;
    }
    const std::string head = HeadOf(file);
    if (head.compare(0, 2, "#!") == 0) {
        const std::string interpreter = Interpreter(head);
        if (interpreter.empty() || access(interpreter.c_str(), X_OK) != 0) {
            problems.push_back("is a script whose #! line names no program that can be started");
        }
    } else if (ElfMachine(head).empty()) {
        problems.push_back("is neither a program nor a script (no ELF header, no #! line)");
    } else if (ElfMachine(head) != ElfMachine(HeadOf("/proc/self/exe"))) {
        problems.push_back("is a program for another kind of computer");
    }
    return problems;
}

std::filesystem::path PathFromArgument(const std::string& argument) { return argument; }

std::string ShownPath(const std::filesystem::path& path, std::FILE*) { return path.string(); }

}  // namespace platform
