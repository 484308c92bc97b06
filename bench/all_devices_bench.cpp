// Benchmark: the service bench (--all) recovering one, four and ten simulated devices at once,
// against a single run. Ten at once should cost at most 1.3 times one: each device's calls to
// the simulator take turns only with that device's own. Each is timed until every device's log says
// "Completed." (the bench then keeps looking for more devices and is ended with Ctrl-C); the
// runner's own peak memory (VmHWM, without the fastboot children) is read at that moment.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_process_posix.h"

namespace {

// The user folder as the build left it: a healthy single device, nothing recorded.
void ForgetTheDevices() {
    std::filesystem::current_path(TAVIK_USER_FOLDER);
    std::filesystem::remove("fastboot/scenario.txt");
    std::filesystem::remove("fastboot/calls.log");
    std::filesystem::remove_all("fastboot/state");
}

// devices == 0: the single default device.
void FreshDevices(int devices) {
    ForgetTheDevices();
    if (devices == 0) return;
    std::ofstream scenario("fastboot/scenario.txt");
    for (int i = 1; i <= devices; ++i) scenario << "device usb:1-" << i << "\n";
}

// Peak resident memory of pid in kB, from Linux's /proc.
long PeakKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// devices == 0: a single run without --all, of the one default device.
void BM_Recover(benchmark::State& state) {
    const int devices = static_cast<int>(state.range(0));
    long peak = 0;
    for (auto _ : state) {
        FreshDevices(devices);
        std::vector<std::string> args = {"./tavik-recovery-cli"};
        if (devices > 0) args.push_back("--all");
        const auto start = std::chrono::steady_clock::now();
        testing_support::Child runner(args, {.ownGroup = true, .closed = {}});
        bool completed = true;
        if (devices == 0) completed = runner.ReadUntil("Completed.\n");
        for (int i = 1; i <= devices; ++i) {
            completed =
                completed && runner.ReadUntil("usb:1-" + std::to_string(i) + ": Completed.\n");
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = std::max(peak, PeakKilobytes(runner.Pid()));
        runner.SignalGroup(SIGINT);
        runner.Finish();
        if (!completed) {
            ForgetTheDevices();
            state.SkipWithError("a device did not complete");
            return;
        }
        state.SetIterationTime(seconds);
    }
    ForgetTheDevices();
    state.counters["peak_kB"] = static_cast<double>(peak);
}
BENCHMARK(BM_Recover)
    ->ArgName("devices")
    ->Arg(0)
    ->Arg(1)
    ->Arg(4)
    ->Arg(10)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
