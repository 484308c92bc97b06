// fastboot(.exe) as the simulator: logs the call, answers it from the scenario and the
// devices' state kept beside the executable, then holds its output open if the scenario
// stalls it.
#include <chrono>
#include <fstream>
#include <functional>
#include <list>
#include <sstream>
#include <vector>

#include "simulator/client_output.h"
#include "simulator/device_state.h"
#include "simulator/fastboot_client.h"
#include "simulator/hold.h"
#include "simulator/host.h"
#include "simulator/record_file.h"
#include "simulator/scenario.h"
#include "simulator/simulated_device.h"

namespace {

using namespace simulator;

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Reply ErrorReply(const std::string& strProblem, int nExitCode) {
    Reply reply;
    reply.strText = "fastboot: error: " + strProblem + "\n";
    reply.nExitCode = nExitCode;
    return reply;
}

// Without device sections the one device keeps its state in state/ itself.
std::filesystem::path StateFolder(const std::filesystem::path& folder, const Scenario& scenario,
                                  const DeviceScenario& device) {
    const std::filesystem::path root = folder / "state";
    return scenario.bDeviceSections ? root / StateFolderName(device.strUsbPath) : root;
}

// The devices a call reads and writes: the one its -s names by USB path, else all of them
// (a listing counts a poll on each).
std::vector<std::size_t> Involved(const Scenario& scenario, const std::vector<std::string>& args) {
    const CommandLine line = ReadCommandLine(args);
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < scenario.devices.size(); ++i) {
        if (scenario.devices[i].strUsbPath == line.strSelector && !line.command.empty() &&
            line.command[0] != "devices") {
            return {i};
        }
        all.push_back(i);
    }
    return all;
}

// A device whose calls cannot be logged or whose state cannot be kept would answer falsely
// on the next call; it answers as no device at all, with what could not be written.
Reply Answer(const std::filesystem::path& folder, int argc, char** argv,
             const std::function<double()>& elapsed) {
    const ScenarioParse parsed = ParseScenario(ReadAll(folder / "scenario.txt"));
    const Scenario& scenario = parsed.scenario;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::vector<std::size_t> involved = Involved(scenario, args);
    // Several devices are recovered at once: each device's calls take turns with its state,
    // and calls to different devices run side by side. Locks are taken in scenario order.
    std::list<FileLock> locks;
    if (parsed.strError.empty() && scenario.bDeviceSections) {
        if (std::string failure = MakeRecordFolder(folder / "state"); !failure.empty()) {
            return ErrorReply(failure, 1);
        }
        for (const std::size_t i : involved) {
            const FileLock& lock = locks.emplace_back(
                folder / "state" / (StateFolderName(scenario.devices[i].strUsbPath) + ".lock"));
            if (!lock.Error().empty()) return ErrorReply(lock.Error(), 1);
        }
    }
    if (std::string failure = AppendRecord(folder / "calls.log", ReceivedCommandLine(argc, argv));
        !failure.empty()) {
        return ErrorReply(failure, 1);
    }
    if (!parsed.strError.empty()) return ErrorReply("scenario.txt " + parsed.strError, 2);
    // The one device of a scenario without device lines: a bench lists it while its commands run.
    if (!scenario.bDeviceSections) {
        if (const FileLock& lock = locks.emplace_back(folder / "state.lock");
            !lock.Error().empty()) {
            return ErrorReply(lock.Error(), 1);
        }
    }

    std::vector<DeviceState> states;
    for (const std::size_t i : involved) {
        states.push_back(DeviceState::Load(StateFolder(folder, scenario, scenario.devices[i])));
    }
    std::vector<SimulatedDevice> devices;
    for (std::size_t k = 0; k < involved.size(); ++k) {
        devices.emplace_back(scenario.devices[involved[k]], OutputOf(scenario.style), states[k],
                             elapsed);
    }
    const Reply reply = FastbootClient(scenario, devices).Answer(args);
    for (std::size_t k = 0; k < involved.size(); ++k) {
        if (std::string failure =
                states[k].Save(StateFolder(folder, scenario, scenario.devices[involved[k]]));
            !failure.empty()) {
            return ErrorReply(failure, 1);
        }
    }
    return reply;
}

}  // namespace

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    const std::filesystem::path folder = OwnFolder(argv[0]);
    const Reply reply = Answer(folder, argc, argv, elapsed);
    WriteOutput(reply.stream, ConsoleBytes(reply, ConsoleLineEnd()));
    if (!reply.strStalled.empty()) {
        // Written before the output closes, so whoever sees the end can read the record.
        const double held = Hold(reply.holdSeconds);
        const std::string failure =
            AppendRecord(folder / "holds.log",
                         Format("%s %g %.3f", reply.strStalled.c_str(), reply.holdSeconds, held));
        if (!failure.empty())
            WriteOutput(Stream::kError, ConsoleBytes(ErrorReply(failure, 1), ConsoleLineEnd()));
    }
    return reply.nExitCode;
}
