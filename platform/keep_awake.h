// Keeping the computer awake while a run writes: a laptop that suspends, or a session that is
// shut down, during the system write leaves a device without firmware.
#pragma once

#include <memory>

namespace platform {

class Wakefulness {
  public:
    virtual ~Wakefulness() = default;
    // Keeps the computer from sleeping, shutting down and idling until the hold is let go of;
    // null, and nothing said, where the system offers no way.
    virtual std::shared_ptr<void> Hold() = 0;
};

// Linux: a logind inhibitor ("sleep:shutdown:idle", mode "block", who "tavik-recovery", why
// "recovering a Tavik QM"), taken on the system bus. Windows: the thread's execution state says
// the system is required; the hold must be let go of on the thread that took it.
std::shared_ptr<Wakefulness> MakeSystemWakefulness();

}  // namespace platform
