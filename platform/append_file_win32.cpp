// Appending on Windows: "N" keeps the handle from every child started with handles inherited.
#include <cstdio>

#include "platform/append_file.h"

namespace platform {

std::FILE* OpenForAppending(const std::filesystem::path& file) {
    return _wfopen(file.c_str(), L"abN");
}

}  // namespace platform
