// Benchmarks: a device poll and a flash step through RunCommand, against the bare child start.
// They work inside the build's user folder, against the device simulator; a wrong answer stops
// a benchmark with an error, so a broken folder never passes for a timing.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "fastboot/command_runner.h"
#include "fastboot/fastboot_steps.h"
#include "tests/support/child_process_posix.h"

namespace {

void EnterUserFolder() { std::filesystem::current_path(TAVIK_USER_FOLDER); }

void BM_QueryDevices(benchmark::State& state) {
    EnterUserFolder();
    fastboot::ConsoleCommandRunner runner;
    fastboot::FastbootSteps steps(runner);
    for (auto _ : state) {
        if (!(steps.QueryDevices() == "SMDKEXYNOS-")) {
            state.SkipWithError("the simulator listed no Tavik QM");
            break;
        }
    }
}
BENCHMARK(BM_QueryDevices)->Unit(benchmark::kMicrosecond);

void BM_DevicesSpawnedDirectly(benchmark::State& state) {
    EnterUserFolder();
    for (auto _ : state) {
        const auto outcome = testing_support::RunChild({"fastboot/fastboot", "devices"});
        if (outcome.status != 0 || outcome.output.find("SMDKEXYNOS-") == std::string::npos) {
            state.SkipWithError("the simulator listed no Tavik QM");
            break;
        }
    }
}
BENCHMARK(BM_DevicesSpawnedDirectly)->Unit(benchmark::kMicrosecond);

void BM_FlashKernel(benchmark::State& state) {
    EnterUserFolder();
    fastboot::ConsoleCommandRunner runner;
    fastboot::FastbootSteps steps(runner);
    for (auto _ : state) {
        if (steps.FlashKernel(".\\fastboot_images\\") != 0) {
            state.SkipWithError("the kernel write failed");
            break;
        }
    }
}
BENCHMARK(BM_FlashKernel)->Unit(benchmark::kMicrosecond);

void BM_FlashKernelSpawnedDirectly(benchmark::State& state) {
    EnterUserFolder();
    for (auto _ : state) {
        const auto outcome = testing_support::RunChild(
            {"fastboot/fastboot", "flash", "kernel", "./fastboot_images/r58-kernel"});
        if (outcome.status != 0) {
            state.SkipWithError("the kernel write failed");
            break;
        }
    }
}
BENCHMARK(BM_FlashKernelSpawnedDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace
