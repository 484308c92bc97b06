// The client's side of a call: its options (-s, -l), the listing of every device, and the
// choice of the one device a command goes to, as the fastboot client makes it.
#pragma once

#include <string>
#include <vector>

#include "simulator/reply.h"
#include "simulator/scenario.h"
#include "simulator/simulated_device.h"

namespace simulator {

// A command line's options, taken wherever they stand, and its command words.
struct CommandLine {
    std::vector<std::string> command;
    std::string strSelector;  // what -s names; empty without -s
    bool bLong = false;       // -l
    bool bSelectorMissing = false;
};
CommandLine ReadCommandLine(const std::vector<std::string>& args);

class FastbootClient {
  public:
    // devices: one per device of the scenario, in its order.
    FastbootClient(const Scenario& scenario, std::vector<SimulatedDevice>& devices);

    // args: the command line after the program name.
    Reply Answer(const std::vector<std::string>& args);

  private:
    Reply Devices(bool bLong);
    // The listing lines of one device, listed with the state word strState.
    std::string Lines(const SimulatedDevice& device, const std::string& strState, bool bLong) const;
    // The first device the user may open that -s names (a USB path or a serial), or the
    // first the user may open when -s names none; null when there is no such device.
    SimulatedDevice* Select(const std::string& strSelector);

    const Scenario& m_scenario;
    std::vector<SimulatedDevice>& m_devices;
    const ClientOutput& m_output;
};

}  // namespace simulator
