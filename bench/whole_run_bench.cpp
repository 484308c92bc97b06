// Benchmark: a whole simulated recovery through tavik-recovery-cli, against its floor: the
// run's fixed pauses plus the simulator's own time for the same commands started directly.
// A run that does not complete, or a command that fails, stops it with an error.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process_posix.h"

namespace {

constexpr double kPausesMs = 2000 + 2000 + 1000;
// Two polls after the reboot (the device misses one), 10 writes, 2 reboots, the first poll.
constexpr std::size_t kCalls = 15;

void ForgetTheDevice() {
    std::filesystem::remove("fastboot/calls.log");
    std::filesystem::remove_all("fastboot/state");
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

struct Timed {
    testing_support::ChildOutcome outcome;
    double milliseconds = 0;
};

Timed Time(const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    testing_support::Child child(args);
    Timed timed{child.Finish(), 0};
    timed.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return timed;
}

void BM_WholeRun(benchmark::State& state) {
    std::filesystem::current_path(TAVIK_USER_FOLDER);
    std::filesystem::remove("fastboot/scenario.txt");
    double overhead = 0;
    for (auto _ : state) {
        ForgetTheDevice();
        const Timed run = Time({"./tavik-recovery-cli"});
        if (run.outcome.status != 0) {
            state.SkipWithError("the run did not complete");
            return;
        }
        state.SetIterationTime(run.milliseconds / 1000);

        // The same command lines, as the simulator logged them, started directly.
        std::vector<std::string> calls;
        std::ifstream log("fastboot/calls.log");
        for (std::string line; std::getline(log, line);) calls.push_back(line);
        if (calls.size() != kCalls) {
            state.SkipWithError("the run did not send the 15 commands of a recovery");
            return;
        }
        ForgetTheDevice();
        double floor = kPausesMs;
        for (const std::string& call : calls) {
            const Timed command = Time(Words(call));
            if (command.outcome.status != 0) {
                state.SkipWithError(("failed when started directly: " + call).c_str());
                return;
            }
            floor += command.milliseconds;
        }
        overhead += run.milliseconds - floor;
    }
    state.counters["overhead_ms"] =
        benchmark::Counter(overhead, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeRun)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
