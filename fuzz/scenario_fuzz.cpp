// The simulator's scenario files: no crash, an error that names its line, and a scenario read
// whole that the simulator can act on (a device at each of its own USB paths, every hold in
// sleeps the clock can hold).
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz/property.h"
#include "simulator/hold.h"
#include "simulator/scenario.h"

namespace {

using fuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const simulator::ScenarioParse parse = simulator::ParseScenario(text);
    if (!parse.strError.empty()) {
        Require(parse.strError.rfind("line ", 0) == 0, "an error names its line");
        return 0;
    }
    const simulator::Scenario& scenario = parse.scenario;
    Require(!scenario.devices.empty(), "a scenario has a device");
    Require(scenario.bDeviceSections || scenario.devices.size() == 1,
            "without device lines there is one device");
    std::set<std::string> paths;
    for (const simulator::DeviceScenario& device : scenario.devices) {
        Require(paths.insert(device.strUsbPath).second, "each device has a USB path of its own");
        Require(device.strUsbPath.rfind("usb:", 0) == 0 &&
                    device.strUsbPath.find_first_of("/\\: \t", 4) == std::string::npos,
                "a USB path can name the device's state folder");
        Require(!device.strSerial.empty(), "a device has a serial");
        Require(device.nAbsentListings >= 0 && device.nRebootAbsentListings >= 0,
                "no device is absent a negative number of times");
        for (const auto& [target, seconds] : device.hangSeconds) {
            Require(seconds >= 0, "no hold is negative");
            const auto step = simulator::NextSleep(seconds);
            Require(step.count() >= 0 && step <= std::chrono::hours(1),
                    "a hold sleeps in steps of at most an hour");
        }
    }
    return 0;
}
