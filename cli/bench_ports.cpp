// The service bench's rule for ports.
#include "cli/bench_ports.h"

#include <algorithm>

namespace cli {

std::vector<std::string> BenchPorts::Listing(const std::vector<std::string>& listed,
                                             Clock::time_point now) {
    const std::set<std::string> present(listed.begin(), listed.end());
    for (auto it = m_ports.begin(); it != m_ports.end();) {
        Port& port = it->second;
        if (port.running) {
            ++it;
            continue;
        }
        if (present.count(it->first)) {
            if (port.missed && port.completed) port.cameBack = true;
            port.missed = false;
            port.listedSinceEnd = true;
            ++it;
            continue;
        }
        if (!port.missed) {
            port.missed = true;
            port.emptySince = port.listedSinceEnd ? now : port.endedAt;
        }
        const bool free = !port.completed || now - port.emptySince >= kFreeAfter;
        it = free ? m_ports.erase(it) : std::next(it);
    }
    std::vector<std::string> taken;
    for (const std::string& path : present) {
        if (m_ports.emplace(path, Port{}).second) taken.push_back(path);
    }
    return taken;
}

void BenchPorts::Ended(const std::string& path, bool completed, Clock::time_point now) {
    Port& port = m_ports[path];
    port.running = false;
    port.completed = completed;
    port.endedAt = now;
}

bool BenchPorts::CameBack(const std::string& path) const {
    const auto it = m_ports.find(path);
    return it != m_ports.end() && it->second.cameBack;
}

std::vector<std::string> BenchPorts::Held() const {
    std::vector<std::string> paths;
    for (const auto& entry : m_ports) paths.push_back(entry.first);
    return paths;
}

}  // namespace cli
