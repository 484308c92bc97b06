// fastboot(.exe) as the simulator: logs the call, answers it from the scenario and state
// kept beside the executable, then holds its output open if the scenario stalls it.
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "simulator/device_state.h"
#include "simulator/host.h"
#include "simulator/scenario.h"
#include "simulator/simulated_device.h"

namespace {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void AppendLine(const std::filesystem::path& path, const std::string& strLine) {
    std::ofstream(path, std::ios::binary | std::ios::app) << strLine << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace simulator;
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    const std::filesystem::path folder = OwnFolder(argv[0]);
    AppendLine(folder / "calls.log", ReceivedCommandLine(argc, argv));

    Reply reply;
    const ScenarioParse parsed = ParseScenario(ReadAll(folder / "scenario.txt"));
    if (!parsed.strError.empty()) {
        reply.strText = "fastboot: error: scenario.txt " + parsed.strError + "\n";
        reply.nExitCode = 2;
    } else {
        DeviceState state = DeviceState::Load(folder / "state");
        reply = SimulatedDevice(parsed.scenario, state, elapsed)
                    .Answer(std::vector<std::string>(argv + 1, argv + argc));
        state.Save(folder / "state");
    }

    WriteOutput(reply.stream, ConsoleBytes(reply, ConsoleLineEnd()));
    std::this_thread::sleep_for(std::chrono::duration<double>(reply.holdSeconds));
    return reply.nExitCode;
}
