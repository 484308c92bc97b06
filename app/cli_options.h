// The headless runner's command line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct Options {
    std::filesystem::path folder = ".";  // -C DIR
    std::optional<int> waitSeconds;      // --wait SECONDS: limit of each device wait
    bool sound = false;                  // --sound
    bool check = false;                  // --check
    bool help = false;                   // --help
    bool version = false;                // --version
};

struct Parsed {
    Options options;
    std::string error;  // one line; empty when the command line is sound
};

// args: the words after the program's name, UTF-8 on Windows.
Parsed ParseOptions(const std::vector<std::string>& args);

// The program's arguments, taken where the platform keeps them whole (wide text on Windows).
std::vector<std::string> Arguments(int argc, char** argv);

extern const char* const kUsage;
// The line --version prints.
extern const char* const kVersion;

}  // namespace cli
