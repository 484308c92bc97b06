// The headless runner's command line, one word per NUL-separated part of the input: no crash,
// and either one printable line that says what is wrong or options the runner can use.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"
#include "fuzz/property.h"

namespace {

using fuzz::Require;

std::vector<std::string> Words(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.emplace_back();
        } else {
            words.back().push_back(static_cast<char>(data[i]));
        }
    }
    if (size == 0) words.clear();
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const cli::Parsed parsed = cli::ParseOptions(Words(data, size));
    if (!parsed.error.empty()) {
        Require(std::none_of(parsed.error.begin(), parsed.error.end(),
                             [](char c) { return std::iscntrl(static_cast<unsigned char>(c)); }),
                "an error is one line that sends the terminal no control character");
        return 0;
    }
    const cli::Options& options = parsed.options;
    Require(!options.waitSeconds || *options.waitSeconds > 0, "a wait is at least a second");
    return 0;
}
