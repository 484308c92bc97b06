// Replacing a file in one step: a reader finds the old file or the whole new one, and the new
// one outlasts a power cut once it is in place.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Writes text into a new file beside file, with mode whatever the umask, syncs it, renames it
// over file and syncs the folder. The new file has a name no other write uses at the same time,
// and whatever lies there under that name already, a link above all, is never opened. Returns
// what went wrong in the system's words, or "".
std::string ReplaceFile(const std::filesystem::path& file, std::string_view text, mode_t mode);

}  // namespace platform
