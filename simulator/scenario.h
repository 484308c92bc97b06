// The simulated devices' behaviour for one call, as scenario.txt describes it.
// Absent or empty, the scenario is one healthy device listed on every poll.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace simulator {

// Which fastboot client's output to reproduce.
enum class ClientStyle { kNew, kOld };

// What a `devices` listing shows of the one device of a scenario without device sections:
// the device, nothing, or the device and a second board that takes no commands.
enum class Listing { kBoard, kNone, kTwo };

// One device: where it is plugged in and how it behaves.
struct DeviceScenario {
    std::string strUsbPath = "usb:1-1";
    std::string strSerial = "SMDKEXYNOS-";
    // The user may not open it: listed without its serial, deaf to commands.
    bool bNoPermissions = false;
    int nAbsentListings = 0;
    int nRebootAbsentListings = 1;
    // Where not empty, the state word it is listed with in the listings it misses after a
    // reboot, as a device the host sees before it is ready.
    std::string strRebootState;
    // The state word its listing line shows: "fastboot", or e.g. "offline" or "recovery", in
    // which it takes no commands.
    std::string strState = "fastboot";
    // After its final (second) reboot it starts its system and is no longer listed.
    bool bStaysAway = false;
    // Seconds after it was plugged in that it is taken away; negative: never.
    double unplugSeconds = -1;
    // Seconds after it went (stay-away, unplug) that a fresh device is plugged into its port;
    // negative: never. At most nReplugs times; negative: for ever.
    double replugSeconds = -1;
    int nReplugs = -1;
    // Partitions whose flash or erase the device refuses.
    std::set<std::string> refused;
    // Targets (a partition, `devices`, `reboot`) that stall after their first line.
    std::map<std::string, double> hangSeconds;
    // Targets whose output carries a NUL byte ahead of its closing line.
    std::set<std::string> nulTargets;
    // Partitions whose output grows by about this much progress text.
    std::map<std::string, std::size_t> extraBytes;
};

struct Scenario {
    ClientStyle style = ClientStyle::kNew;
    Listing listing = Listing::kBoard;
    // False: the one default device, whose state folder is state/ itself.
    bool bDeviceSections = false;
    // In the order of the listing; never empty.
    std::vector<DeviceScenario> devices{1};
};

struct ScenarioParse {
    Scenario scenario;
    // Empty when the text was understood; else "line N: what is wrong".
    std::string strError;
};

ScenarioParse ParseScenario(const std::string& strText);

}  // namespace simulator
