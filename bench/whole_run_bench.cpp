// Benchmark: a whole simulated recovery through tavik-recovery-cli, against its floor: the
// run's fixed pauses plus the simulator's own time for the same commands started directly.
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

double MillisecondsOf(const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    testing_support::RunChild(args);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_WholeRun(benchmark::State& state) {
    std::filesystem::current_path(TAVIK_USER_FOLDER);
    std::filesystem::remove("fastboot/scenario.txt");
    double overhead = 0;
    for (auto _ : state) {
        ForgetTheDevice();
        const double run = MillisecondsOf({"./tavik-recovery-cli"});
        state.SetIterationTime(run / 1000);

        // The same command lines, as the simulator logged them, started directly.
        std::vector<std::string> calls;
        std::ifstream log("fastboot/calls.log");
        for (std::string line; std::getline(log, line);) calls.push_back(line);
        ForgetTheDevice();
        double floor = kPausesMs;
        for (const std::string& call : calls) floor += MillisecondsOf(Words(call));
        overhead += run - floor;
    }
    state.counters["overhead_ms"] =
        benchmark::Counter(overhead, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeRun)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
