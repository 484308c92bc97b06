// The real clock: std::this_thread sleeps and detached std::threads.
#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace platform {
namespace {

class SystemClock final : public Clock {
  public:
    void Sleep(std::uint32_t nMilliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(nMilliseconds));
    }
    void BeginThread(ThreadProc pfnProc, void* pParam) override {
        std::thread([pfnProc, pParam] { pfnProc(pParam); }).detach();
    }
};

}  // namespace

std::shared_ptr<Clock> MakeSystemClock() { return std::make_shared<SystemClock>(); }

}  // namespace platform
