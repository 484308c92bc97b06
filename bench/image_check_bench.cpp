// Benchmark: the image check over a 1 GiB image set against `openssl dgst -sha256` over the
// same files one after another, and against hashing its largest file alone on one thread,
// measured side by side in one run, the page cache warm for all. The figures: each one's time,
// throughput, the ratios (the check's time over openssl's, at most 1 the aim; over the largest
// file's alone, at most 1.15, since the other files are read beside it) and the load average
// while measuring, since the machine is shared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fastboot/images.h"
#include "platform/program_file.h"
#include "platform/read_file.h"
#include "platform/sha256.h"
#include "recovery/image_verification.h"
#include "tests/support/child_process_posix.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMiB = 1024 * 1024;
// The set's proportions: a large system image and small boot stages, 1024 MiB in all.
const std::vector<std::uint64_t> kSizesMiB = {16, 8, 8, 8, 16, 64, 48, 600, 256};

fs::path Root() { return fs::path(TAVIK_BENCH_SCRATCH) / "image-set"; }

std::vector<std::string> ImagePaths() {
    std::vector<std::string> paths;
    for (const char* image : fastboot::kAllImages) {
        paths.push_back((Root() / "fastboot_images" / fastboot::SlashedImageName(image)).string());
    }
    return paths;
}

// Bytes no compressing file system could shrink: a xorshift stream.
void WriteImage(const fs::path& path, std::uint64_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<std::uint64_t> block(kMiB / sizeof(std::uint64_t));
    std::uint64_t state = 0x9e3779b97f4a7c15ull ^ size;
    for (std::uint64_t done = 0; done < size; done += kMiB) {
        for (std::uint64_t& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(kMiB));
    }
}

// The set and its manifest, as sha256sum writes it; false when sha256sum did not.
bool MakeImageSet() {
    fs::create_directories(Root() / "fastboot_images" / "bl");
    const std::vector<std::string> paths = ImagePaths();
    std::vector<std::string> command = {platform::ProgramToRun("sha256sum")};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::error_code error;
        if (fs::file_size(paths[i], error) != kSizesMiB[i] * kMiB) {
            WriteImage(paths[i], kSizesMiB[i] * kMiB);
        }
        command.push_back(fastboot::SlashedImageName(fastboot::kAllImages[i]));
    }
    const fs::path previous = fs::current_path();
    fs::current_path(Root() / "fastboot_images");
    const testing_support::ChildOutcome sums = testing_support::RunChild(command);
    fs::current_path(previous);
    if (sums.status != 0) return false;
    std::ofstream(Root() / "fastboot_images" / "SHA256SUMS", std::ios::binary) << sums.output;
    return true;
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The file hashed on this thread alone, as the check reads one; any read from 64 KiB up hashes as
// fast. Negative when it could not be read.
double SecondsToHash(const std::string& path) {
    const auto start = Clock::now();
    platform::FileReader file(path);
    std::vector<char> buffer(64 * 1024);
    platform::Sha256 sha;
    const bool bRead = platform::ReadToEnd(
        file, buffer, [&](const char* pData, std::size_t nSize) { sha.Update(pData, nSize); });
    if (!bRead || !sha.Finish()) return -1;
    return Seconds(Clock::now() - start);
}

double LoadAverage() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

void BM_ImageCheckAgainstOpensslDgst(benchmark::State& state) {
    if (!MakeImageSet()) {
        state.SkipWithError("sha256sum could not make the manifest");
        return;
    }
    std::vector<std::string> openssl = {platform::ProgramToRun("openssl"), "dgst", "-sha256"};
    for (const std::string& path : ImagePaths()) openssl.push_back(path);
    // Both read the set once before measuring, so each finds it in the page cache.
    if (!recovery::VerifyImages(Root()).problems.empty() ||
        testing_support::RunChild(openssl).status != 0) {
        state.SkipWithError("the set does not verify, or openssl did not run");
        return;
    }

    const std::string largest = ImagePaths()[static_cast<std::size_t>(
        std::max_element(kSizesMiB.begin(), kSizesMiB.end()) - kSizesMiB.begin())];

    double checkSeconds = 0;
    double opensslSeconds = 0;
    double largestSeconds = 0;
    double load = 0;
    int round = 0;
    for (auto _ : state) {
        // Taking turns at going first, so none always follows another.
        double check = 0;
        double dgst = 0;
        double alone = 0;
        for (int turn = 0; turn < 3; ++turn) {
            const auto start = Clock::now();
            const int which = (turn + round) % 3;
            if (which == 0) {
                const recovery::ImageReport report = recovery::VerifyImages(Root());
                check = Seconds(Clock::now() - start);
                if (!report.problems.empty()) state.SkipWithError("the set stopped verifying");
            } else if (which == 1) {
                const testing_support::ChildOutcome outcome = testing_support::RunChild(openssl);
                dgst = Seconds(Clock::now() - start);
                if (outcome.status != 0) state.SkipWithError("openssl failed");
            } else {
                alone = SecondsToHash(largest);
                if (alone < 0) state.SkipWithError("the largest file could not be hashed");
            }
        }
        state.SetIterationTime(check);
        checkSeconds += check;
        opensslSeconds += dgst;
        largestSeconds += alone;
        load += LoadAverage();
        ++round;
    }
    const double gib = 1024.0 * kMiB / (1024.0 * 1024 * 1024);
    state.counters["check_s"] = checkSeconds / round;
    state.counters["openssl_s"] = opensslSeconds / round;
    state.counters["largest_s"] = largestSeconds / round;
    state.counters["ratio"] = checkSeconds / opensslSeconds;
    state.counters["ratio_largest"] = checkSeconds / largestSeconds;
    state.counters["check_GiBps"] = gib * round / checkSeconds;
    state.counters["openssl_GiBps"] = gib * round / opensslSeconds;
    state.counters["load1"] = load / round;
}
BENCHMARK(BM_ImageCheckAgainstOpensslDgst)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
