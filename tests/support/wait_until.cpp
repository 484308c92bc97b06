// Waits with a limit, and what a wait in vain says.
#include "tests/support/wait_until.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace testing_support {

::testing::AssertionResult WaitedInVain(const std::string& what, std::chrono::milliseconds limit) {
    const auto seconds = std::chrono::duration<double>(limit).count();
    return ::testing::AssertionFailure() << "waited " << seconds << " s for " << what;
}

::testing::AssertionResult WaitUntil(const std::function<bool()>& done, const std::string& what,
                                     std::chrono::milliseconds limit) {
    return Deadline(limit).Until(done) ? ::testing::AssertionSuccess() : WaitedInVain(what, limit);
}

void GiveUpWaiting(const std::string& what, std::chrono::milliseconds limit) {
    ADD_FAILURE() << WaitedInVain(what, limit).message() << "; ending the test program";
    // std::_Exit runs no destructors or exit handlers, so a stuck thread cannot hold it up, but it
    // may also leave buffered output unwritten.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

BoundedThread::BoundedThread(std::string what, std::function<void()> work)
    : m_what(std::move(what)) {
    std::packaged_task<void()> task(std::move(work));
    // The future has to be taken before the task moves into the thread.
    m_returned = task.get_future();
    m_thread = std::thread(std::move(task));
}

BoundedThread::~BoundedThread() { Join(); }

void BoundedThread::Join(std::chrono::milliseconds limit) {
    // Makes a second call harmless, such as the destructor's after an explicit Join.
    if (!m_thread.joinable()) return;
    // The future also becomes ready when work throws; the exception stays in it, as nothing here
    // calls get.
    if (m_returned.wait_for(limit) != std::future_status::ready) GiveUpWaiting(m_what, limit);
    m_thread.join();
}

}  // namespace testing_support
