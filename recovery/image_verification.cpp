// Reading the manifest and hashing the images it lists, side by side.
#include "recovery/image_verification.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <numeric>
#include <system_error>
#include <thread>

#include "fastboot/images.h"
#include "platform/sha256.h"
#include "recovery/image_manifest.h"

namespace recovery {
namespace {

namespace fs = std::filesystem;
using Kind = ImageProblem::Kind;

constexpr const char* kImagesDir = "fastboot_images";
// Large reads keep the hashing, not the calls, the work.
constexpr std::size_t kReadSize = 1 << 20;

struct FileDigest {
    enum class State { kRead, kMissing, kUnreadable } state = State::kRead;
    platform::Sha256Digest digest{};
    std::string error;
};

std::string Shown(const std::string& name) { return std::string(kImagesDir) + "/" + name; }

// Why a file could not be opened: the system's word for it when it left one.
std::string OpenError(int nError) {
    return nError != 0 ? std::generic_category().message(nError) : "it cannot be opened";
}

// Opens path for reading, or says why it cannot be read; missing when it is not there at all.
std::ifstream Open(const fs::path& path, FileDigest& result) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) {
        result.state = FileDigest::State::kMissing;
        return {};
    }
    if (fs::is_directory(status)) {
        result.state = FileDigest::State::kUnreadable;
        result.error = "it is a folder";
        return {};
    }
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        result.state = FileDigest::State::kUnreadable;
        result.error = OpenError(errno);
    }
    return file;
}

FileDigest HashFile(const fs::path& path, std::vector<char>& buffer) {
    FileDigest result;
    std::ifstream file = Open(path, result);
    if (result.state != FileDigest::State::kRead) return result;
    platform::Sha256 sha;
    while (file) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        sha.Update(buffer.data(), static_cast<std::size_t>(file.gcount()));
    }
    const std::optional<platform::Sha256Digest> digest = sha.Finish();
    if (file.bad() || !digest) {
        result.state = FileDigest::State::kUnreadable;
        result.error = file.bad() ? "a read failed" : "the system's SHA-256 failed";
        return result;
    }
    result.digest = *digest;
    return result;
}

// The digests of paths, read side by side: each thread takes the largest file left, and the
// calling thread works too, so a thread that cannot be started only slows the work.
std::vector<FileDigest> HashSideBySide(const std::vector<fs::path>& paths) {
    std::vector<std::uintmax_t> sizes;
    for (const fs::path& path : paths) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(path, error);
        sizes.push_back(error ? 0 : size);
    }
    std::vector<std::size_t> order(paths.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });

    std::vector<FileDigest> results(paths.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        std::vector<char> buffer(kReadSize);
        for (std::size_t i = next++; i < order.size(); i = next++) {
            results[order[i]] = HashFile(paths[order[i]], buffer);
        }
    };
    const std::size_t nThreads =
        std::min<std::size_t>(paths.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> helpers;
    for (std::size_t k = 1; k < nThreads; ++k) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    return results;
}

// The manifest's text, or a problem saying why it cannot be read.
bool ReadText(const fs::path& path, std::string& text, ImageProblem& problem) {
    FileDigest result;
    std::ifstream file = Open(path, result);
    if (result.state == FileDigest::State::kRead) {
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (!file.bad()) return true;
        result.error = "a read failed";
    }
    problem = {Kind::kManifestUnreadable, "",
               result.state == FileDigest::State::kMissing ? "it is missing" : result.error};
    return false;
}

}  // namespace

bool HasManifest(const fs::path& workFolder) {
    std::error_code error;
    return fs::symlink_status(workFolder / kImagesDir / kManifestName, error).type() !=
           fs::file_type::not_found;
}

ImageReport VerifyImages(const fs::path& workFolder, bool bManifestRequired) {
    ImageReport report;
    report.hasManifest = HasManifest(workFolder) || bManifestRequired;
    if (!report.hasManifest) return report;

    const fs::path folder = workFolder / kImagesDir;
    std::string text;
    ImageProblem unreadable{};
    if (!ReadText(folder / kManifestName, text, unreadable)) {
        report.problems.push_back(unreadable);
        return report;
    }
    const Manifest manifest = ReadManifest(text);
    for (const ManifestError& error : manifest.errors) {
        report.problems.push_back({Kind::kManifestInvalid, "", error.why, error.nLine});
    }
    if (!report.problems.empty()) return report;

    std::vector<std::string> listed;
    std::vector<fs::path> paths;
    for (const char* image : fastboot::kAllImages) {
        const std::string name = fastboot::SlashedImageName(image);
        if (manifest.digests.count(name) == 0) continue;
        listed.push_back(name);
        paths.push_back(folder / fs::path(name));
    }
    const std::vector<FileDigest> digests = HashSideBySide(paths);

    for (const char* image : fastboot::kAllImages) {
        const std::string name = fastboot::SlashedImageName(image);
        const auto at = std::find(listed.begin(), listed.end(), name);
        if (at == listed.end()) {
            report.problems.push_back({Kind::kNotListed, name, ""});
            continue;
        }
        const FileDigest& found = digests[static_cast<std::size_t>(at - listed.begin())];
        switch (found.state) {
            case FileDigest::State::kMissing:
                report.problems.push_back({Kind::kMissing, name, ""});
                break;
            case FileDigest::State::kUnreadable:
                report.problems.push_back({Kind::kUnreadable, name, found.error});
                break;
            case FileDigest::State::kRead:
                if (found.digest != manifest.digests.at(name)) {
                    report.problems.push_back({Kind::kMismatch, name, ""});
                }
                break;
        }
    }
    return report;
}

std::string Describe(const ImageProblem& problem) {
    const std::string manifest = Shown(kManifestName);
    switch (problem.kind) {
        case Kind::kManifestUnreadable:
            return manifest + " cannot be read: " + problem.detail;
        case Kind::kManifestInvalid:
            return manifest + " is invalid at line " + std::to_string(problem.nLine) + ": " +
                   problem.detail;
        case Kind::kNotListed:
            return Shown(problem.name) + " is not listed in " + manifest;
        case Kind::kMissing:
            return Shown(problem.name) + " is missing";
        case Kind::kUnreadable:
            return Shown(problem.name) + " cannot be read: " + problem.detail;
        case Kind::kMismatch:
            return Shown(problem.name) + " does not match its SHA-256 in " + manifest;
    }
    return {};
}

std::vector<std::string> Describe(const ImageReport& report) {
    std::vector<std::string> lines;
    for (const ImageProblem& problem : report.problems) lines.push_back(Describe(problem));
    return lines;
}

}  // namespace recovery
