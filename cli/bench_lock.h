// One service bench per user folder: two benches on one folder would both take every device.
// The lock is the system's, gone with the process however it ends, and writes no file.
#pragma once

#include <filesystem>
#include <string>

namespace cli {

// The name both platforms lock by: the folder's absolute path, links resolved, or a hash of it
// where the system's names are shorter.
std::string BenchLockName(const std::filesystem::path& folder, std::size_t longest);

// True when no other bench holds folder; this process then holds it until it ends.
bool LockBenchFolder(const std::filesystem::path& folder);

}  // namespace cli
