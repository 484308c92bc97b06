// Limits for the waits of tests on what their fake clock does not rule: child processes, pipes,
// an X server, a run's real threads. Each limit lies far above a normal wait, so it only turns
// a fault's hang into a failure that says what was awaited.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

inline constexpr std::chrono::milliseconds kWaitLimit = std::chrono::minutes(1);

// The moment a wait gives up.
class Deadline {
  public:
    explicit Deadline(std::chrono::milliseconds limit = kWaitLimit)
        : m_limit(limit), m_end(std::chrono::steady_clock::now() + limit) {}

    bool Passed() const { return std::chrono::steady_clock::now() >= m_end; }
    // What is left, for poll(2) and its kin: never negative, which would mean no limit.
    int Milliseconds() const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            m_end - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    std::chrono::milliseconds Limit() const { return m_limit; }
    std::chrono::steady_clock::time_point End() const { return m_end; }

    // Tests done every 20 ms until it holds; false when the deadline passes first. The one
    // polling wait of the tests; WaitUntil (wait_until.h) is it with a failure that names it.
    bool Until(const std::function<bool()>& done) const {
        while (!done()) {
            if (Passed()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

  private:
    std::chrono::milliseconds m_limit;
    std::chrono::steady_clock::time_point m_end;
};

}  // namespace testing_support
