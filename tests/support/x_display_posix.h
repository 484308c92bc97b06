// An X display of a test's own: a private Xvfb, so that cases driving a window through the X
// server run side by side without taking each other's keyboard.
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

class PrivateXDisplay {
  public:
    // Starts Xvfb and waits (a minute at most) until it takes clients.
    PrivateXDisplay();
    ~PrivateXDisplay();
    PrivateXDisplay(const PrivateXDisplay&) = delete;
    PrivateXDisplay& operator=(const PrivateXDisplay&) = delete;

    // ":5"; empty when there is no display, and then Problem() says why.
    const std::string& Name() const { return m_name; }
    const std::string& Problem() const { return m_problem; }

  private:
    pid_t m_pid = -1;
    std::string m_name;
    std::string m_problem;
};

}  // namespace testing_support
