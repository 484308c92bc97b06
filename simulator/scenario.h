// The simulated device's behaviour for one call, as scenario.txt describes it.
// Absent or empty, the scenario is a healthy device listed on every poll.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>

namespace simulator {

// Which fastboot client's output to reproduce.
enum class ClientStyle { kNew, kOld };

// What a `devices` listing shows while the device is present.
enum class Listing { kBoard, kNone, kOther, kTwo, kLower };

struct Scenario {
    ClientStyle style = ClientStyle::kNew;
    Listing listing = Listing::kBoard;
    int nAbsentListings = 0;
    int nRebootAbsentListings = 1;
    // Partitions whose flash or erase the device refuses.
    std::set<std::string> refused;
    // Targets (a partition, `devices`, `reboot`) that stall after their first line.
    std::map<std::string, double> hangSeconds;
    // Targets whose output carries a NUL byte ahead of its closing line.
    std::set<std::string> nulTargets;
    // Partitions whose output grows by about this much progress text.
    std::map<std::string, std::size_t> extraBytes;
};

struct ScenarioParse {
    Scenario scenario;
    // Empty when the text was understood; else "line N: what is wrong".
    std::string strError;
};

ScenarioParse ParseScenario(const std::string& strText);

}  // namespace simulator
