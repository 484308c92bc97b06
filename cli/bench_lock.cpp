// The name a bench's folder is locked by.
#include "cli/bench_lock.h"

#include <functional>
#include <sstream>

namespace cli {

std::string BenchLockName(const std::filesystem::path& folder, std::size_t longest) {
    // One folder has one name however it is reached: links and ".." resolved.
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, error);
    if (error) resolved = std::filesystem::absolute(folder).lexically_normal();
    if (!resolved.has_filename()) resolved = resolved.parent_path();
    const std::u8string path = resolved.u8string();
    std::string name = "tavik-recovery-bench:" + std::string(path.begin(), path.end());
    if (name.size() <= longest) return name;
    std::ostringstream hashed;
    hashed << "tavik-recovery-bench#" << std::hex << std::hash<std::string>()(name);
    return hashed.str();
}

}  // namespace cli
