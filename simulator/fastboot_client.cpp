// Options are taken wherever they stand, as the client's getopt takes them. `devices` lists
// every device whatever -s says; a command no device can take waits for one, which the
// simulator cuts short so that nothing waits for ever.
#include "simulator/fastboot_client.h"

namespace simulator {
namespace {

// The second board of a `devices two` listing.
constexpr const char* kSecondSerial = "SMDKEXYNOS-2";
constexpr const char* kSecondUsbPath = "usb:1-2";

Reply Usage(const std::string& strProblem) {
    Reply reply;
    reply.strText = "fastboot: usage: " + strProblem + "\n";
    reply.nExitCode = 1;
    return reply;
}

// A command's word count, the command included; 0 for a command the simulator does not take.
std::size_t WordsOf(const std::string& strCommand) {
    if (strCommand == "devices" || strCommand == "reboot") return 1;
    if (strCommand == "erase") return 2;
    if (strCommand == "flash") return 3;
    return 0;
}

}  // namespace

FastbootClient::FastbootClient(const Scenario& scenario, std::vector<SimulatedDevice>& devices)
    : m_scenario(scenario), m_devices(devices), m_output(OutputOf(scenario.style)) {}

CommandLine ReadCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-l") {
            line.bLong = true;
        } else if (args[i] == "-s") {
            if (++i == args.size()) {
                line.bSelectorMissing = true;
                break;
            }
            line.strSelector = args[i];
        } else {
            line.command.push_back(args[i]);
        }
    }
    return line;
}

Reply FastbootClient::Answer(const std::vector<std::string>& args) {
    const CommandLine line = ReadCommandLine(args);
    if (line.bSelectorMissing) return Usage("-s needs a serial or usb:PATH");
    const std::vector<std::string>& command = line.command;
    const std::string& selector = line.strSelector;
    const bool bLong = line.bLong;
    if (command.empty()) return Usage("no command");
    const std::size_t nWords = WordsOf(command[0]);
    if (nWords == 0) return Usage("unknown command " + command[0]);
    if (command.size() != nWords) return Usage("wrong number of arguments for " + command[0]);
    if (command[0] == "devices") return Devices(bLong);

    SimulatedDevice* device = Select(selector);
    if (!device) {
        Reply reply;
        reply.strText =
            Format(m_output.pszWaiting, selector.empty() ? "any device" : selector.c_str());
        reply.nExitCode = 1;
        return reply;
    }
    return device->Answer(command);
}

Reply FastbootClient::Devices(bool bLong) {
    Reply reply;
    reply.stream = Stream::kOut;
    // Every device counts the listing, also those past a stall.
    std::vector<std::string> states;
    for (SimulatedDevice& device : m_devices) states.push_back(device.Poll());
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        const std::string lines =
            states[i].empty() ? std::string() : Lines(m_devices[i], states[i], bLong);
        if (m_devices[i].Stalls("devices", reply)) {
            // The lines before it and its first line get out before the stall.
            reply.strText += lines.substr(0, lines.find('\n') + 1);
            break;
        }
        reply.strText += lines;
    }
    for (const SimulatedDevice& device : m_devices) device.Shape("devices", reply);
    return reply;
}

std::string FastbootClient::Lines(const SimulatedDevice& device, const std::string& strState,
                                  bool bLong) const {
    const DeviceScenario& settings = device.Settings();
    const auto line = [&](const std::string& strSerial, const std::string& strUsbPath) {
        return ListingLine(settings.bNoPermissions ? m_output.pszNoPermissions : strSerial,
                           strState, strUsbPath, bLong);
    };
    if (m_scenario.bDeviceSections || m_scenario.listing == Listing::kBoard) {
        return line(settings.strSerial, settings.strUsbPath);
    }
    if (m_scenario.listing == Listing::kTwo) {
        return line(settings.strSerial, settings.strUsbPath) + line(kSecondSerial, kSecondUsbPath);
    }
    return {};
}

SimulatedDevice* FastbootClient::Select(const std::string& strSelector) {
    for (SimulatedDevice& device : m_devices) {
        const DeviceScenario& settings = device.Settings();
        const bool bNamed = strSelector.empty() || strSelector == settings.strUsbPath ||
                            strSelector == settings.strSerial;
        if (bNamed && !settings.bNoPermissions && settings.strState == "fastboot") return &device;
    }
    return nullptr;
}

}  // namespace simulator
