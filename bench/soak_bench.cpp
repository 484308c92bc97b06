// Benchmark: a whole bench session of 200 devices coming and going through 20 ports of one
// runner (--all): most complete and start their system, some refuse their kernel and are taken
// away, some never come back after their reboot; a fresh device is plugged into each port once
// the last one has gone, nine times over. The runner's memory (peak and at the end), threads
// and open files are sampled from Linux's /proc throughout: they must come back to where they
// started once the devices have left.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "tests/support/child_process_posix.h"

namespace {

constexpr int kPorts = 20;
constexpr int kReplugs = 9;  // 20 ports x 10 devices
// The session lasts about four minutes, far beyond the tests' one-minute waits.
constexpr auto kSessionLimit = std::chrono::minutes(15);

long Kilobytes(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    }
    return -1;
}

// Port i: 0-13 healthy, 14-16 refuse their kernel, 17-19 never come back after their reboot.
std::string Scenario() {
    std::string text;
    for (int i = 0; i < kPorts; ++i) {
        text +=
            "device usb:" + std::to_string(1 + i / 10) + "-" + std::to_string(1 + i % 10) + "\n";
        if (i < 14) {
            text += "stay-away\nreplug 14 " + std::to_string(kReplugs) + "\n";
        } else if (i < 17) {
            text += "fail kernel\nunplug 8\nreplug 14 " + std::to_string(kReplugs) + "\n";
        } else {
            text += "reboot-absent 1000000\nunplug 4\nreplug 20 " + std::to_string(kReplugs) + "\n";
        }
    }
    return text;
}

// The user folder as the build left it, however the session ended: the tests copy it.
struct ForgetTheDevices {
    ~ForgetTheDevices() {
        std::filesystem::remove("fastboot/scenario.txt");
        std::filesystem::remove("fastboot/calls.log");
        std::filesystem::remove_all("fastboot/state");
    }
};

void BM_Soak(benchmark::State& state) {
    std::filesystem::current_path(TAVIK_USER_FOLDER);
    const ForgetTheDevices forget;
    for (auto _ : state) {
        std::filesystem::remove("fastboot/calls.log");
        std::filesystem::remove_all("fastboot/state");
        std::ofstream("fastboot/scenario.txt") << Scenario();
        testing_support::Child runner({"./tavik-recovery-cli", "--all", "--wait", "15"},
                                      {.ownGroup = true, .closed = {}});
        // The counts before any device has been taken: the runner's first listing is under way.
        while (!std::filesystem::exists("fastboot/calls.log")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const int baseThreads = testing_support::ProcessEntries(runner.Pid(), "task");
        const int baseFiles = testing_support::ProcessEntries(runner.Pid(), "fd");
        int maxThreads = baseThreads, maxFiles = baseFiles, lastThreads = 0, lastFiles = 0;
        long lastRss = 0, peakRss = 0;
        std::atomic<bool> ended{false};
        std::thread sampler([&] {
            while (!ended) {
                const int threads = testing_support::ProcessEntries(runner.Pid(), "task");
                const int files = testing_support::ProcessEntries(runner.Pid(), "fd");
                const long rss = Kilobytes(runner.Pid(), "VmRSS");
                const long hwm = Kilobytes(runner.Pid(), "VmHWM");
                if (threads < 0 || rss < 0) break;
                maxThreads = std::max(maxThreads, threads);
                maxFiles = std::max(maxFiles, files);
                peakRss = std::max(peakRss, hwm);
                lastThreads = threads;
                lastFiles = files;
                lastRss = rss;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const bool summarised = runner.ReadUntil("Summary: ", kSessionLimit);
        ended = true;
        sampler.join();
        const testing_support::ChildOutcome outcome = runner.Finish(kSessionLimit);
        if (!summarised) {
            state.SkipWithError("the bench ended without a summary");
            return;
        }
        const std::string summary = outcome.output.substr(outcome.output.rfind("Summary: "));
        int devices = 0;
        for (std::size_t at = summary.find("\n  usb:"); at != std::string::npos;
             at = summary.find("\n  usb:", at + 1)) {
            ++devices;
        }
        state.counters["devices"] = devices;
        state.counters["completed"] = std::stoi(summary.substr(9));
        // Each group of the summary with its count: "Failed (30):".
        const std::pair<const char*, const char*> groups[] = {{"Failed", "failed"},
                                                              {"Did not come back", "not_back"},
                                                              {"Not flashed", "not_flashed"}};
        for (const auto& [group, counter] : groups) {
            const std::size_t at = summary.find(std::string("\n") + group + " (");
            state.counters[counter] =
                at == std::string::npos ? 0 : std::stoi(summary.substr(summary.find('(', at) + 1));
        }
        state.counters["peak_rss_kB"] = static_cast<double>(peakRss);
        state.counters["end_rss_kB"] = static_cast<double>(lastRss);
        state.counters["threads_start"] = baseThreads;
        state.counters["threads_max"] = maxThreads;
        state.counters["threads_end"] = lastThreads;
        state.counters["files_start"] = baseFiles;
        state.counters["files_max"] = maxFiles;
        state.counters["files_end"] = lastFiles;
    }
}
BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
