// --wait, for the single run and the bench alike: how long a device is waited for, and how
// the runner says that it did not come. A wait counts from the moment it is first seen under
// way.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace cli {

class WaitDeadline {
  public:
    using Clock = std::chrono::steady_clock;

    explicit WaitDeadline(std::optional<int> seconds) : m_seconds(seconds) {}

    // How long one wait may last; none without --wait, when a wait has no end.
    std::optional<Clock::duration> Limit() const;
    // Looked at, at now: wait tells the wait under way (a number that changes from one wait to
    // the next), none while nothing is awaited. True once that wait has lasted the limit.
    bool Over(std::optional<int> wait, Clock::time_point now);

    // With --wait only: "5 seconds".
    std::string Within() const;
    // "No Tavik QM in fastboot mode appeared within 5 seconds."
    std::string NoneAppeared() const;
    // "The device did not come back in fastboot mode within 5 seconds of its reboot."
    std::string NotBack() const;

  private:
    const std::optional<int> m_seconds;
    std::optional<int> m_wait;
    Clock::time_point m_begun;
};

}  // namespace cli
