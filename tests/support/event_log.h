// One ordered record of what the fakes were asked to do, across all seams.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

class EventLog {
  public:
    void Add(std::string event) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(std::move(event));
    }
    std::vector<std::string> Events() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }
    // The events that begin with prefix, in order, with the prefix cut off.
    std::vector<std::string> With(const std::string& prefix) const;

  private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_events;
};

}  // namespace testing_support
