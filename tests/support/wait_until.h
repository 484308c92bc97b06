// Waiting for a condition of the outside world, with a limit and a failure that names it:
//   ASSERT_TRUE(WaitUntil([&] { return !Running(pid); }, "the program to end"));
// fails with "waited 60 s for the program to end".
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "tests/support/deadline.h"

namespace testing_support {

// Tests done every 20 ms until it holds, or until limit has passed.
::testing::AssertionResult WaitUntil(const std::function<bool()>& done, const std::string& what,
                                     std::chrono::milliseconds limit = kWaitLimit);

// The failure of a wait for what that reached limit.
::testing::AssertionResult WaitedInVain(const std::string& what, std::chrono::milliseconds limit);

// For waits that cannot be left half-way (a thread that will not return cannot be joined):
// records the failure, then ends the test program at once instead of hanging it.
[[noreturn]] void GiveUpWaiting(const std::string& what, std::chrono::milliseconds limit);

// A thread of a test whose join has a limit: one that has not returned by then gives up
// waiting for what, instead of hanging the test program.
class BoundedThread {
  public:
    BoundedThread(std::string what, std::function<void()> work);
    ~BoundedThread();
    BoundedThread(const BoundedThread&) = delete;
    BoundedThread& operator=(const BoundedThread&) = delete;

    void Join(std::chrono::milliseconds limit = kWaitLimit);

  private:
    std::string m_what;
    std::future<void> m_returned;
    std::thread m_thread;
};

}  // namespace testing_support
