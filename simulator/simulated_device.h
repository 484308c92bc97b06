// One simulated Tavik QM in fastboot mode: answers a command sent to it (flash, erase,
// reboot) and counts the listings it is in, shaped by its scenario and remembered in its state.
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
    SimulatedDevice(const DeviceScenario& scenario, const ClientOutput& output, DeviceState& state,
                    std::function<double()> elapsed);

    const DeviceScenario& Settings() const { return m_scenario; }

    // Counts one `devices` listing; the state word the device is listed with, empty when it is
    // not in it.
    std::string Poll();
    // command: "flash <partition> <file>", "erase <partition>" or "reboot", checked by the caller.
    Reply Answer(const std::vector<std::string>& command);
    // True when the scenario stalls target; the reply then holds only its first line.
    bool Stalls(const std::string& strTarget, Reply& reply) const;
    // Adds the scenario's extra progress text and NUL for target.
    void Shape(const std::string& strTarget, Reply& reply) const;

  private:
    Reply Flash(const std::string& strPartition, const std::string& strPath);
    Reply Erase(const std::string& strPartition);
    Reply Reboot();
    // Ends a flash or erase: the device accepts (and keeps image) or refuses.
    void Complete(const std::string& strPartition, const char* pszRefusal, StoredImage image,
                  Reply& reply);
    // Seconds since the previous lap, for one OKAY.
    double Lap();

    const DeviceScenario& m_scenario;
    DeviceState& m_state;
    const ClientOutput& m_output;
    std::function<double()> m_elapsed;
    double m_lastLap = 0;
};

}  // namespace simulator
