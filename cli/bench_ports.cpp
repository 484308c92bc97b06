// The service bench's rule for ports.
#include "cli/bench_ports.h"

#include <algorithm>

namespace cli {

// A port without an entry in m_ports is free. An entry is added when a device is taken and erased
// once its hold is over.
BenchPorts::Seen BenchPorts::Listing(const std::vector<std::string>& listed,
                                     Clock::time_point now) {
    const std::set<std::string> present(listed.begin(), listed.end());
    Seen seen;
    for (auto it = m_ports.begin(); it != m_ports.end();) {
        Port& port = it->second;
        // A running port keeps its entry whether listed or not, since its own device drops out of
        // listings between commands.
        if (port.running) {
            ++it;
            continue;
        }
        if (present.count(it->first)) {
            // Once set, back lasts until a listing without the port, so the port is reported in
            // every listing until then.
            port.back = port.back || (port.missed && port.completed);
            if (port.back) seen.back.push_back(it->first);
            port.missed = false;
            port.listedSinceEnd = true;
            ++it;
            continue;
        }
        port.back = false;
        if (!port.missed) {
            port.missed = true;
            // A reboot sent at 0 s and a first listing at 3 s without the device count from 0 s,
            // freeing the port at 10 s; had a listing at 1 s still shown it, the count starts at 3
            // s.
            port.emptySince = port.listedSinceEnd ? now : port.endedAt;
        }
        const bool free = !port.completed || now - port.emptySince >= kFreeAfter;
        it = free ? m_ports.erase(it) : std::next(it);
    }
    for (const std::string& path : present) {
        // emplace fails for a port still running or held; a new Port starts out running, so the
        // caller must start a run for each path in taken.
        if (m_ports.emplace(path, Port{}).second) seen.taken.push_back(path);
    }
    return seen;
}

void BenchPorts::Ended(const std::string& path, Ending ending, Clock::time_point at) {
    if (ending == Ending::kGivenUp) {
        m_ports.erase(path);
        return;
    }
    Port& port = m_ports[path];
    port.running = false;
    port.completed = ending == Ending::kCompleted;
    port.endedAt = at;
}

bool BenchPorts::InUse(const std::string& path) const {
    const auto it = m_ports.find(path);
    return it != m_ports.end() && it->second.running;
}

}  // namespace cli
