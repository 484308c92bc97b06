// Checking the fastboot executable and the nine images before a run.
#include "cli/setup_check.h"

#include <filesystem>
#include <fstream>

#include "fastboot/images.h"
#include "platform/program_file.h"

namespace cli {
namespace {

std::string WithSlashes(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

}  // namespace

std::vector<std::string> CheckSetup() {
    std::vector<std::string> problems;
    const std::string fastboot = platform::ProgramToRun("fastboot/fastboot");
    for (const std::string& problem : platform::ProgramProblems(fastboot)) {
        problems.push_back("fastboot cannot be started: " + fastboot + " " + problem);
    }
    for (const char* image : fastboot::kAllImages) {
        const std::string path = "fastboot_images/" + WithSlashes(image);
        std::error_code error;
        const auto status = std::filesystem::status(path, error);
        if (!std::filesystem::exists(status)) {
            problems.push_back("image missing: " + path);
        } else if (!std::filesystem::is_regular_file(status)) {
            problems.push_back("image is not a file: " + path);
        } else if (!std::ifstream(path, std::ios::binary)) {
            problems.push_back("image cannot be read: " + path);
        } else if (std::filesystem::file_size(path, error) == 0) {
            problems.push_back("image is empty: " + path);
        }
    }
    return problems;
}

std::string FastbootInUse() {
    const std::string own = platform::ProgramFile("fastboot/fastboot");
    const std::string used = platform::ProgramToRun("fastboot/fastboot");
    if (used == own) return {};
    return "Using the system's fastboot, " + used + ": the folder has no " + own + ".";
}

}  // namespace cli
