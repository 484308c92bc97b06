// The programs the tool starts, on POSIX: ELF programs and "#!" scripts; a missing one is
// looked for in PATH's absolute folders.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/program_file.h"

namespace platform {
namespace {

constexpr char kElfMagic[] =
    "\x7f"
    "ELF";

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

// The path the system's own tools search when PATH is unset ("/bin:/usr/bin").
std::string DefaultPath() {
    std::string path(confstr(_CS_PATH, nullptr, 0), '\0');
    if (!path.empty()) confstr(_CS_PATH, path.data(), path.size());
    return path.c_str();
}

}  // namespace

std::string ProgramFile(const std::string& path) { return path; }

std::string ProgramToRun(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) return path;
    const std::string system = SystemProgram(std::filesystem::path(path).filename().string());
    return system.empty() ? path : system;
}

std::string SystemProgram(const std::string& name) {
    const char* const search = std::getenv("PATH");
    std::istringstream entries(search ? search : DefaultPath());
    // An empty entry, ".", "bin" or "../x" names a folder relative to wherever this process
    // works, and the working folder is one the user fills: only absolute entries count.
    for (std::string folder; std::getline(entries, folder, ':');) {
        if (folder.empty() || folder.front() != '/') continue;
        const std::string file = folder + "/" + name;
        struct stat info {};
        if (stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(file.c_str(), X_OK) == 0) {
            return file;
        }
    }
    return {};
}

std::filesystem::path ProgramFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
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

}  // namespace platform
