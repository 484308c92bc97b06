// The name a bench's folder is locked by.
#include "cli/bench_lock.h"

#include <functional>
#include <sstream>

namespace cli {

std::string BenchLockName(const std::filesystem::path& folder, std::size_t longest) {
    const std::u8string path = std::filesystem::absolute(folder).lexically_normal().u8string();
    std::string name = "tavik-recovery-bench:" + std::string(path.begin(), path.end());
    if (name.size() <= longest) return name;
    std::ostringstream hashed;
    hashed << "tavik-recovery-bench#" << std::hex << std::hash<std::string>()(name);
    return hashed.str();
}

}  // namespace cli
