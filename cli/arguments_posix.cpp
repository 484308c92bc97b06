// The runner's arguments on POSIX: argv as it came.
#include "cli/options.h"

namespace cli {

std::optional<std::vector<std::string>> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace cli
