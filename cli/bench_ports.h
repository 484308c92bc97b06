// Which device in which port the service bench takes, listing by listing. Every Tavik QM has the
// same serial, so a port is all the bench knows a device by, and one rule decides:
// - a port whose run is under way is that run's;
// - after a failed run the port is held while the device stays listed, and free at the first
//   listing without it (a device that failed stays in fastboot mode until unplugged);
// - after a run given up because its device did not come back in time, the port is free at
//   once: a device listed there from then on is another one;
// - after a completed run the device was sent its final reboot: the port takes no device until
//   it has been empty for kFreeAfter in a row. A device listed there before that is either the
//   one that completed, back in fastboot mode on its own (its system did not start), or another
//   plugged in too early: it is not flashed.
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cli {

class BenchPorts {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kFreeAfter{10};

    enum class Ending { kFailed, kGivenUp, kCompleted };

    struct Seen {
        std::vector<std::string> taken;  // to be recovered; each in use from now on
        // Held after a completed run, and listed, as in every listing since one without a
        // device there: a device is there that is not flashed.
        std::vector<std::string> back;
    };

    // One listing made at now, with the USB paths of the devices in fastboot mode.
    Seen Listing(const std::vector<std::string>& listed, Clock::time_point now);
    // The run in the port ended at `at`; for a completed run, when its final reboot was sent.
    // When the next listing misses its device, the port has been empty since then.
    void Ended(const std::string& path, Ending ending, Clock::time_point at);
    // The port's run is under way.
    bool InUse(const std::string& path) const;

  private:
    struct Port {
        bool running = true;
        bool completed = false;
        bool missed = false;  // not listed since its run ended, or since it was last listed
        bool back = false;    // listed again, and ever since, after it was missed
        bool listedSinceEnd = false;
        Clock::time_point endedAt;
        Clock::time_point emptySince;
    };
    std::map<std::string, Port> m_ports;
};

}  // namespace cli
