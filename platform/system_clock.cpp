// The real clock: std::this_thread sleeps and detached std::threads.
#include <chrono>
#include <new>
#include <system_error>
#include <thread>

#include "platform/clock.h"

namespace platform {
namespace {

class SystemClock final : public Clock {
  public:
    void Sleep(std::uint32_t nMilliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(nMilliseconds));
    }
    bool BeginThread(ThreadProc pfnProc, void* pParam) override {
        try {
            std::thread([pfnProc, pParam] { pfnProc(pParam); }).detach();
            return true;
        } catch (const std::system_error&) {
            return false;  // the system has no thread to give
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
};

}  // namespace

std::shared_ptr<Clock> MakeSystemClock() { return std::make_shared<SystemClock>(); }

}  // namespace platform
