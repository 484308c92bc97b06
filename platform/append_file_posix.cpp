// Appending on POSIX: "e" closes the descriptor in every program this process starts.
#include "platform/append_file.h"

namespace platform {

std::FILE* OpenForAppending(const std::filesystem::path& file) {
    return std::fopen(file.c_str(), "abe");
}

}  // namespace platform
