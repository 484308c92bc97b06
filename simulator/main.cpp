// fastboot(.exe) as the simulator: logs the call, answers it from the scenario and state
// kept beside the executable, then holds its output open if the scenario stalls it.
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "simulator/client_output.h"
#include "simulator/device_state.h"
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

// A device whose calls cannot be logged or whose state cannot be kept would answer falsely
// on the next call; it answers as no device at all, with what could not be written.
Reply Answer(const std::filesystem::path& folder, int argc, char** argv,
             const std::function<double()>& elapsed) {
    if (std::string failure = AppendRecord(folder / "calls.log", ReceivedCommandLine(argc, argv));
        !failure.empty()) {
        return ErrorReply(failure, 1);
    }
    const ScenarioParse parsed = ParseScenario(ReadAll(folder / "scenario.txt"));
    if (!parsed.strError.empty()) return ErrorReply("scenario.txt " + parsed.strError, 2);

    DeviceState state = DeviceState::Load(folder / "state");
    const Reply reply = SimulatedDevice(parsed.scenario, state, elapsed)
                            .Answer(std::vector<std::string>(argv + 1, argv + argc));
    if (std::string failure = state.Save(folder / "state"); !failure.empty()) {
        return ErrorReply(failure, 1);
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
