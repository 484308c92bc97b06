// A file that the runner appends to, kept from the programs it starts.
#pragma once

#include <cstdio>
#include <filesystem>

namespace platform {

// Opens file for appending, in binary, so that no program this process starts inherits it;
// null, with errno set, when it cannot.
std::FILE* OpenForAppending(const std::filesystem::path& file);

}  // namespace platform
