// The thread's execution state: the system stays on while the thread says it is required.
#include <windows.h>

#include "platform/keep_awake.h"

namespace platform {
namespace {

class SystemRequired {
  public:
    SystemRequired() { SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED); }
    ~SystemRequired() { SetThreadExecutionState(ES_CONTINUOUS); }
    SystemRequired(const SystemRequired&) = delete;
    SystemRequired& operator=(const SystemRequired&) = delete;
};

class ThreadWakefulness final : public Wakefulness {
  public:
    std::shared_ptr<void> Hold() override { return std::make_shared<SystemRequired>(); }
};

}  // namespace

std::shared_ptr<Wakefulness> MakeSystemWakefulness() {
    return std::make_shared<ThreadWakefulness>();
}

}  // namespace platform
