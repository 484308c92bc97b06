// Benchmarks: a device poll and a flash step through RunCommand, and the bare process start.
// Run from anywhere; it works inside the build's user folder, against the device simulator.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "fastboot/command_runner.h"
#include "fastboot/fastboot_steps.h"

extern char** environ;

namespace {

void EnterUserFolder() { std::filesystem::current_path(TAVIK_USER_FOLDER); }

// The floor: spawn the simulator with one pipe, drain it, reap it.
void SpawnDirectly(const char* verb, const char* partition, const char* image) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char* argv[] = {const_cast<char*>("fastboot/fastboot"), const_cast<char*>(verb),
                    const_cast<char*>(partition), const_cast<char*>(image), nullptr};
    pid_t pid = 0;
    posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char buffer[4096];
    while (read(fds[0], buffer, sizeof buffer) > 0) {
    }
    close(fds[0]);
    waitpid(pid, nullptr, 0);
}

void BM_QueryDevices(benchmark::State& state) {
    EnterUserFolder();
    fastboot::ConsoleCommandRunner runner;
    fastboot::FastbootSteps steps(runner);
    for (auto _ : state) benchmark::DoNotOptimize(steps.QueryDevices());
}
BENCHMARK(BM_QueryDevices)->Unit(benchmark::kMicrosecond);

void BM_DevicesSpawnedDirectly(benchmark::State& state) {
    EnterUserFolder();
    for (auto _ : state) SpawnDirectly("devices", nullptr, nullptr);
}
BENCHMARK(BM_DevicesSpawnedDirectly)->Unit(benchmark::kMicrosecond);

void BM_FlashKernel(benchmark::State& state) {
    EnterUserFolder();
    fastboot::ConsoleCommandRunner runner;
    fastboot::FastbootSteps steps(runner);
    for (auto _ : state) benchmark::DoNotOptimize(steps.FlashKernel(".\\fastboot_images\\"));
}
BENCHMARK(BM_FlashKernel)->Unit(benchmark::kMicrosecond);

void BM_FlashKernelSpawnedDirectly(benchmark::State& state) {
    EnterUserFolder();
    for (auto _ : state) SpawnDirectly("flash", "kernel", "./fastboot_images/r58-kernel");
}
BENCHMARK(BM_FlashKernelSpawnedDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
