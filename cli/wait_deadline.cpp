// The --wait deadline.
#include "cli/wait_deadline.h"

#include "cli/reports.h"

namespace cli {

// Turns the optional --wait seconds into a limit, a check and messages. Over alone changes state:
// it restarts the clock when the wait it is given differs from the last.
std::optional<WaitDeadline::Clock::duration> WaitDeadline::Limit() const {
    if (!m_seconds) return std::nullopt;
    return std::chrono::seconds(*m_seconds);
}

bool WaitDeadline::Over(std::optional<int> wait, Clock::time_point now) {
    if (wait != m_wait) {
        m_wait = wait;
        m_begun = now;
    }
    // With 5 seconds and a wait first seen at 10 s, 14.9 s gives false and 15 s true.
    return m_seconds && m_wait && now - m_begun >= std::chrono::seconds(*m_seconds);
}

std::string WaitDeadline::Within() const { return Seconds(m_seconds.value_or(0)); }

std::string WaitDeadline::NoneAppeared() const {
    return "No Tavik QM in fastboot mode appeared within " + Within() + ".";
}

std::string WaitDeadline::NotBack() const {
    return "The device did not come back in fastboot mode within " + Within() + " of its reboot.";
}

}  // namespace cli
