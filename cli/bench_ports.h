// Which device in which port the service bench takes, listing by listing. Every Tavik QM has the
// same serial, so a port is all the bench knows a device by, and one rule decides:
// - a port whose run is under way is that run's;
// - after a failed or abandoned run the port is held while the device stays listed, and free at
//   the first listing without it (a device that failed stays in fastboot mode until unplugged);
// - after a completed run the device was sent its final reboot: the port takes no device until
//   it has been empty for kFreeAfter in a row. A device listed there before that is the one
//   that completed, back in fastboot mode on its own (its system did not start): it is not
//   flashed again.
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

    // One listing made at now, with the USB paths of the devices in fastboot mode. Returns
    // the paths whose device is to be recovered; each of them is in use from now on.
    std::vector<std::string> Listing(const std::vector<std::string>& listed, Clock::time_point now);
    // The run in the port ended at now. A completed device left with its final reboot: when
    // the next listing misses it, the port has been empty since then.
    void Ended(const std::string& path, bool completed, Clock::time_point now);
    // The ports whose completed device came back in fastboot mode, and are still held.
    bool CameBack(const std::string& path) const;
    // Every port in use or held, in path order.
    std::vector<std::string> Held() const;

  private:
    struct Port {
        bool running = true;
        bool completed = false;
        bool cameBack = false;
        bool missed = false;  // not listed since its run ended, or since it was last listed
        bool listedSinceEnd = false;
        Clock::time_point endedAt;
        Clock::time_point emptySince;
    };
    std::map<std::string, Port> m_ports;
};

}  // namespace cli
