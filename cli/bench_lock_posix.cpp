// A socket bound to a name in Linux's abstract namespace: one per name on the machine, and
// released by the kernel when the process ends.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "cli/bench_lock.h"

namespace cli {

bool LockBenchFolder(const std::filesystem::path& folder) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The first byte stays 0: that makes the name abstract.
    const std::string name = BenchLockName(folder, sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;  // no lock to be had; nothing else would stop this bench either
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) return true;
    close(fd);
    return false;
}

}  // namespace cli
