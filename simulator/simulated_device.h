// The simulated Tavik QM in fastboot mode: answers one fastboot command line.
// devices, flash, erase and reboot, shaped by the scenario and remembered in the state.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "simulator/client_output.h"
#include "simulator/device_state.h"
#include "simulator/reply.h"
#include "simulator/scenario.h"

namespace simulator {

class SimulatedDevice {
  public:
    // elapsed gives the seconds since the call began, for the client's timings.
    SimulatedDevice(const Scenario& scenario, DeviceState& state, std::function<double()> elapsed);

    // args: the command line after the program name.
    Reply Answer(const std::vector<std::string>& args);

  private:
    Reply Devices();
    Reply Flash(const std::string& strPartition, const std::string& strPath);
    Reply Erase(const std::string& strPartition);
    Reply Reboot();
    // Ends a flash or erase: the device accepts (and keeps image) or refuses.
    void Complete(const std::string& strPartition, const char* pszRefusal, StoredImage image,
                  Reply& reply);
    // True when the scenario stalls target; the reply then holds only its first line.
    bool Stalls(const std::string& strTarget, Reply& reply) const;
    // Adds the scenario's extra progress text and NUL for target.
    void Shape(const std::string& strTarget, Reply& reply) const;
    // Seconds since the previous lap, for one OKAY.
    double Lap();

    const Scenario& m_scenario;
    DeviceState& m_state;
    const ClientOutput& m_output;
    std::function<double()> m_elapsed;
    double m_lastLap = 0;
};

}  // namespace simulator
