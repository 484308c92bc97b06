// A logind inhibitor through sd-bus: the descriptor that logind hands back holds the inhibitor
// until it is closed.
#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include "platform/keep_awake.h"

namespace platform {
namespace {

class InhibitorFd {
  public:
    explicit InhibitorFd(int fd) : m_fd(fd) {}
    ~InhibitorFd() { close(m_fd); }
    InhibitorFd(const InhibitorFd&) = delete;
    InhibitorFd& operator=(const InhibitorFd&) = delete;

  private:
    const int m_fd;
};

class LogindWakefulness final : public Wakefulness {
  public:
    std::shared_ptr<void> Hold() override {
        sd_bus* bus = nullptr;
        // No system bus, or no logind on it: a machine without them suspends by other means.
        if (sd_bus_open_system(&bus) < 0) return nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int fd = -1;
        if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss",
                               "sleep:shutdown:idle", "tavik-recovery", "recovering a Tavik QM",
                               "block") >= 0) {
            int received = -1;
            // The message owns what it received: a copy of our own outlives it.
            if (sd_bus_message_read(reply, "h", &received) >= 0) {
                fd = fcntl(received, F_DUPFD_CLOEXEC, 3);
            }
        }
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        sd_bus_flush_close_unref(bus);
        if (fd < 0) return nullptr;
        return std::make_shared<InhibitorFd>(fd);
    }
};

}  // namespace

std::shared_ptr<Wakefulness> MakeSystemWakefulness() {
    return std::make_shared<LogindWakefulness>();
}

}  // namespace platform
