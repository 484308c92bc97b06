/*
 * Reads the stat line of each all-digit entry in /proc; the list is empty when /proc cannot be
 * opened.
 */
#include "platform/process_table_posix.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {

std::vector<ProcessEntry> Processes() {
    std::vector<ProcessEntry> processes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string line;
        std::getline(std::ifstream(entry.path() / "stat"), line);
        // "pid (name) state parent ...": the name may hold spaces and parentheses.
        const std::size_t close = line.rfind(')');
        // A process that ended after its folder was listed leaves the line empty and is passed
        // over.
        if (close == std::string::npos) continue;
        ProcessEntry process;
        process.pid = static_cast<pid_t>(std::stol(name));
        // From "7 (a) b) S 1" the last parenthesis leaves " S 1": state S, parent 1.
        if (std::istringstream(line.substr(close + 1)) >> process.state >> process.parent) {
            processes.push_back(process);
        }
    }
    return processes;
}

}  // namespace platform
