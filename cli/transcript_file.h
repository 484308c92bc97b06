// Opening a transcript file so that no program this process starts inherits it: a fastboot
// child must not hold our files open, nor count them against its own limit.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace cli {

// Opens file for appending in binary mode, kept from child programs. Null, with reason set to
// the system's words, when it cannot.
std::FILE* OpenTranscriptFile(const std::filesystem::path& file, std::string& reason);

}  // namespace cli
