// The claim on Linux: a listening socket bound to a name in the abstract namespace, one per
// name on the machine and released by the kernel when the process ends. Whoever finds the
// name taken connects and is told who holds it.
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/take_claim.h"

namespace platform {
namespace {

// How long an answer from the holder may take: it answers from a thread of its own at once.
constexpr int kAnswerLimitMs = 2000;

socklen_t AddressOf(const std::string& name, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // The first byte stays 0: that makes the name abstract.
    const std::size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// Tells each caller who holds the claim, for as long as the process lives.
void Answer(int listener, std::string strHolder) {
    strHolder += '\n';
    for (;;) {
        const int caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (caller < 0 && (errno == EINTR || errno == ECONNABORTED)) continue;
        // Out of descriptors, say: the claim holds on, unnamed, rather than spin.
        if (caller < 0) return;
        // A caller that reads nothing must not stall the answers to the next.
        (void)!send(caller, strHolder.data(), strHolder.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        close(caller);
    }
}

std::string AskHolder(const sockaddr_un& address, socklen_t length) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    std::string text;
    const timeval limit{kAnswerLimitMs / 1000, (kAnswerLimitMs % 1000) * 1000};
    if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0 &&
        connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        char buffer[512];
        while (text.size() < sizeof buffer) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    return text;
}

}  // namespace

std::string WorkingFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? "a folder that was removed" : folder.string();
}

bool TakeClaim(const std::string& strName, const std::string& strHolder, std::string& strOther) {
    sockaddr_un address;
    const socklen_t length = AddressOf(strName, address);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // No socket to be had: nothing else would keep this process from the device either.
    if (fd < 0) return true;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(fd, 8) == 0) {
        std::thread(Answer, fd, strHolder).detach();
        return true;
    }
    close(fd);
    strOther = AskHolder(address, length);
    return false;
}

}  // namespace platform
