// The wake-up as an eventfd: a system call on each side, which every checker of threads sees.
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "ui/wake_up.h"

namespace ui {

WakeUp::WakeUp() : m_nHandle(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeUp::~WakeUp() {
    if (m_nHandle >= 0) ::close(m_nHandle);
}

void WakeUp::Raise() const {
    const std::uint64_t one = 1;
    // A full counter is raised already.
    [[maybe_unused]] const ssize_t written = ::write(m_nHandle, &one, sizeof(one));
}

void WakeUp::Clear() const {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(m_nHandle, &count, sizeof(count));
}

}  // namespace ui
