// The headless runner's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct Options {
    std::string folder = ".";        // -C DIR
    std::optional<int> waitSeconds;  // --wait SECONDS: limit of the first device wait
    bool sound = false;              // --sound
    bool check = false;              // --check
    bool help = false;               // --help
};

struct Parsed {
    Options options;
    std::string error;  // one line; empty when the command line is sound
};

Parsed ParseOptions(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace cli
