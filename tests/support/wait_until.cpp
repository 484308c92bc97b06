// Polling waits with a limit.
#include "tests/support/wait_until.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace testing_support {

::testing::AssertionResult WaitedInVain(const std::string& what, std::chrono::milliseconds limit) {
    const auto seconds = std::chrono::duration<double>(limit).count();
    return ::testing::AssertionFailure() << "waited " << seconds << " s for " << what;
}

::testing::AssertionResult WaitUntil(const std::function<bool()>& done, const std::string& what,
                                     std::chrono::milliseconds limit) {
    const Deadline deadline(limit);
    while (!done()) {
        if (deadline.Passed()) return WaitedInVain(what, limit);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ::testing::AssertionSuccess();
}

void GiveUpWaiting(const std::string& what, std::chrono::milliseconds limit) {
    ADD_FAILURE() << WaitedInVain(what, limit).message() << "; ending the test program";
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace testing_support
