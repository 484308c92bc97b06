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
    std::filesystem::path log;           // --log PATH: a transcript file (a folder with --all)
    bool all = false;                    // --all: every Tavik QM listed, at once
    bool sound = false;                  // --sound
    bool check = false;                  // --check
    bool installUdevRule = false;        // --install-udev-rule
    bool help = false;                   // --help
    bool version = false;                // --version
};

struct Parsed {
    Options options;
    std::string error;  // one line; empty when the command line is sound
};

// args: the words after the program's name, UTF-8 on Windows.
Parsed ParseOptions(const std::vector<std::string>& args);

// The program's arguments, taken where the platform keeps them whole (wide text on Windows);
// none when the platform cannot split its command line.
std::optional<std::vector<std::string>> Arguments(int argc, char** argv);

extern const char* const kUsage;
// The line --version prints.
extern const char* const kVersion;

}  // namespace cli
