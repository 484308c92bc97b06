// Reading the manifest and hashing the images it lists, side by side.
#include "recovery/image_verification.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>
#include <system_error>
#include <thread>

#include "fastboot/images.h"
#include "platform/read_file.h"
#include "platform/sha256.h"
#include "recovery/image_manifest.h"

namespace recovery {
namespace {

using Kind = ImageProblem::Kind;
using platform::FileReader;

// This one name builds the paths that are opened and the names that the messages show, so both
// change together.
constexpr const char* kImagesDir = "fastboot_images";
// Each hashing thread holds one buffer; reads of 64 KiB hash as fast as larger ones, the calls
// a small part of the work still.
constexpr std::size_t kReadSize = 1 << 16;
constexpr std::size_t kManifestReadSize = 1 << 16;

// Unless state is kRead, digest stays all zeros and file stays null. error has words only for
// kUnreadable; a missing or empty file is told by its state alone.
struct FileDigest {
    enum class State { kRead, kMissing, kUnreadable, kEmpty } state = State::kRead;
    platform::Sha256Digest digest{};
    std::string error;
    platform::FileIdentity identity;
    std::shared_ptr<FileReader> file;  // still open, as it was read
};

// Messages name a file from the images folder down and leave out the work folder, whatever folder
// was checked.
std::string Shown(const std::string& name) { return std::string(kImagesDir) + "/" + name; }

// name inside folder; an empty folder is the one the program works in.
std::string Joined(const std::string& folder, const std::string& name) {
    // Without this an empty folder would give "/" + name, a path at the root of the file system.
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// True when file is open for reading; else result says why it cannot be read, or that it is
// not there at all.
bool Opened(const FileReader& file, FileDigest& result) {
    // kMissing returns at once and leaves error empty; the three cases that break share the
    // kUnreadable state set below the switch.
    switch (file.State()) {
        case FileReader::Opened::kOpened:
            return true;
        case FileReader::Opened::kMissing:
            result.state = FileDigest::State::kMissing;
            return false;
        case FileReader::Opened::kFolder:
            result.error = "it is a folder";
            break;
        case FileReader::Opened::kNotRegular:
            result.error = "it is not a regular file";
            break;
        case FileReader::Opened::kUnreadable:
            result.error = file.Error().empty() ? "it cannot be opened" : file.Error();
            break;
    }
    result.state = FileDigest::State::kUnreadable;
    return false;
}

// Opens path as an image must be: present, a regular file, readable and not empty.
std::shared_ptr<FileReader> OpenImage(const std::string& path, FileDigest& result) {
    auto file = std::make_shared<FileReader>(path);
    if (!Opened(*file, result)) return nullptr;
    // The identity is taken before the first byte is read, so that HashFile can compare it with
    // the one after the last byte.
    const std::optional<platform::FileIdentity> identity = file->Identity();
    if (!identity) {
        result.state = FileDigest::State::kUnreadable;
        result.error = "the system cannot say what file it is";
        return nullptr;
    }
    result.identity = *identity;
    // Returning null here drops the only reference to the reader, so an empty file does not stay
    // open.
    if (identity->nSize == 0) {
        result.state = FileDigest::State::kEmpty;
        return nullptr;
    }
    return file;
}

// Feeds the file through SHA-256 one buffer at a time and hands back the reader still open. The
// caller lends the buffer so that one thread can use it for file after file; its contents between
// calls do not matter.
FileDigest HashFile(const std::string& path, std::vector<char>& buffer) {
    FileDigest result;
    const std::shared_ptr<FileReader> file = OpenImage(path, result);
    if (!file) return result;
    platform::Sha256 sha;
    const bool bRead = platform::ReadToEnd(
        *file, buffer, [&](const char* pData, std::size_t nSize) { sha.Update(pData, nSize); });
    const std::optional<platform::Sha256Digest> digest = sha.Finish();
    // A failed read comes first in the message: the digest then covers only part of the file and
    // says nothing about it.
    if (!bRead || !digest) {
        result.state = FileDigest::State::kUnreadable;
        result.error = !bRead ? "a read failed" : "the system's SHA-256 failed";
        return result;
    }
    // A writer that had it open meanwhile leaves a digest of no one version.
    if (file->Identity() != std::optional<platform::FileIdentity>(result.identity)) {
        result.state = FileDigest::State::kUnreadable;
        result.error = "it changed while it was read";
        return result;
    }
    result.digest = *digest;
    result.file = file;
    return result;
}

// For a file that did not reach kRead. The default case stands for kUnreadable, the one failure
// that carries words of its own.
ImageProblem ProblemOf(const std::string& name, const FileDigest& found) {
    switch (found.state) {
        case FileDigest::State::kMissing:
            return {Kind::kMissing, name, ""};
        case FileDigest::State::kEmpty:
            return {Kind::kEmpty, name, ""};
        default:
            return {Kind::kUnreadable, name, found.error};
    }
}

// The digests of paths, read side by side: each thread takes the largest file left, and the
// calling thread works too, so a thread that cannot be started only slows the work.
std::vector<FileDigest> HashSideBySide(const std::vector<std::string>& paths) {
    std::vector<std::uint64_t> sizes;
    for (const std::string& path : paths) {
        // A path whose size cannot be had counts as 0 and is only sorted to the end; HashFile
        // still tries it and finds the reason.
        sizes.push_back(platform::RegularFileSize(path).value_or(0));
    }
    std::vector<std::size_t> order(paths.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indexes, not paths, so results can go back in the caller's order: sizes 5, 9, 7 give
    // the order 1, 2, 0. Equal sizes keep their order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });

    // Given its full length before any thread starts: each thread then writes only to elements it
    // has claimed, the vector never moves, and no lock is needed.
    std::vector<FileDigest> results(paths.size());
    // largestFirst.front() below needs at least one file.
    if (paths.empty()) return results;
    std::vector<std::uint64_t> largestFirst;
    for (const std::size_t i : order) largestFirst.push_back(sizes[i]);
    // A buffer larger than the largest file would only be memory.
    const std::size_t nBuffer = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(largestFirst.front(), 1, kReadSize));
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // One buffer for each thread, as they fill them at the same time. A largest file of 10000
        // bytes gives 10000 bytes, one of 1 MiB gives kReadSize, and sizes of 0 give a single
        // byte.
        std::vector<char> buffer(nBuffer);
        // The atomic next++ gives each index to one thread only. A thread ends when it draws an
        // index past the last file.
        for (std::size_t i = next++; i < order.size(); i = next++) {
            results[order[i]] = HashFile(paths[order[i]], buffer);
        }
    };
    const std::size_t nThreads =
        HashingThreads(largestFirst, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> helpers;
    // Counts from 1 because the calling thread is one of nThreads; with nThreads 1 no helper
    // starts.
    for (std::size_t k = 1; k < nThreads; ++k) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    // The helpers use this function's locals by reference, so all must have ended before it
    // returns.
    for (std::thread& helper : helpers) helper.join();
    return results;
}

// The manifest's text, or a problem saying why it cannot be read.
bool ReadText(const std::string& path, std::string& text, ImageProblem& problem) {
    FileDigest result;
    FileReader file(path);
    if (Opened(file, result)) {
        std::vector<char> buffer(kManifestReadSize);
        if (platform::ReadToEnd(file, buffer, [&](const char* pData, std::size_t nSize) {
                text.append(pData, nSize);
            })) {
            return true;
        }
        // The file opened but could not be read through; state is still kRead, so this text
        // becomes the problem's detail.
        result.error = "a read failed";
    }
    problem = {Kind::kManifestUnreadable, "",
               result.state == FileDigest::State::kMissing ? "it is missing" : result.error};
    return false;
}

}  // namespace

bool HasManifest(const std::string& workFolder) {
    return platform::EntryExists(Joined(Joined(workFolder, kImagesDir), kManifestName));
}

// Opens each image and lets it go at once: this finds missing, empty and unreadable ones but
// compares no contents and keeps nothing open.
std::vector<ImageProblem> ImagesInPlace(const std::string& workFolder) {
    std::vector<ImageProblem> problems;
    const std::string folder = Joined(workFolder, kImagesDir);
    for (const char* image : fastboot::kAllImages) {
        const std::string name = fastboot::SlashedImageName(image);
        FileDigest found;
        if (!OpenImage(Joined(folder, name), found)) problems.push_back(ProblemOf(name, found));
    }
    return problems;
}

// Goes in stages, each ending the check if it fails: read the manifest, parse it, then hash the
// listed images and compare. verified is filled only when every image matched; without a manifest
// it stays empty even if there are no problems.
ImageReport VerifyImages(const std::string& workFolder, bool bManifestRequired) {
    ImageReport report;
    // With bManifestRequired a manifest that is gone is not taken for a set without one: ReadText
    // then fails and reports it as missing.
    report.hasManifest = HasManifest(workFolder) || bManifestRequired;
    const std::string folder = Joined(workFolder, kImagesDir);
    if (!report.hasManifest) {
        // Nothing says what the images must be, but a missing or empty one is no firmware.
        report.problems = ImagesInPlace(workFolder);
        return report;
    }

    std::string text;
    ImageProblem unreadable{};
    if (!ReadText(Joined(folder, kManifestName), text, unreadable)) {
        report.problems.push_back(unreadable);
        return report;
    }
    const Manifest manifest = ReadManifest(text);
    for (const ManifestError& error : manifest.errors) {
        report.problems.push_back({Kind::kManifestInvalid, "", error.why, error.nLine});
    }
    // One bad line stops the check before any image is hashed, so no digest is used from a
    // manifest that is partly invalid.
    if (!report.problems.empty()) return report;

    std::vector<std::string> listed;
    std::vector<std::string> paths;
    for (const char* image : fastboot::kAllImages) {
        const std::string name = fastboot::SlashedImageName(image);
        // Unlisted images are reported in the loop after the hashing. Names in the manifest that
        // are no image's are never looked up.
        if (manifest.digests.count(name) == 0) continue;
        listed.push_back(name);
        paths.push_back(Joined(folder, name));
    }
    // digests, listed and paths share their indexes: digests[i] is the result for listed[i].
    const std::vector<FileDigest> digests = HashSideBySide(paths);

    // Goes through all images again so that the problems come in the images' order, unlisted ones
    // among the others.
    for (const char* image : fastboot::kAllImages) {
        const std::string name = fastboot::SlashedImageName(image);
        const auto at = std::find(listed.begin(), listed.end(), name);
        if (at == listed.end()) {
            report.problems.push_back(
                {Kind::kNotListed, name, NearlyNamed(manifest, name).value_or("")});
            continue;
        }
        const FileDigest& found = digests[static_cast<std::size_t>(at - listed.begin())];
        if (found.state != FileDigest::State::kRead) {
            report.problems.push_back(ProblemOf(name, found));
        } else if (found.digest != manifest.digests.at(name)) {
            report.problems.push_back({Kind::kMismatch, name, ""});
        } else {
            // Copying found.file keeps the reader open after digests is gone, for as long as the
            // verified entry lives.
            report.verified[name] = {Joined(folder, name), found.identity, found.digest, found.file};
        }
    }
    // All or nothing: one problem drops the images that did match, along with their open readers.
    if (!report.problems.empty()) report.verified.clear();
    return report;
}

// Finds the fewest threads that finish as early as the largest file allows, since no number of
// threads can beat that file. largestFirst must be sorted so. For 100, 60, 50, 40 and four
// processors, two threads get loads of 140 and 110, three get 100, 60 and 90, so the answer is 3.
std::size_t HashingThreads(const std::vector<std::uint64_t>& largestFirst,
                           std::size_t nProcessors) {
    const std::size_t nMost = std::min(largestFirst.size(), nProcessors);
    for (std::size_t nThreads = 1; nThreads < nMost; ++nThreads) {
        // Each file to the thread with the least so far, largest first, as the threads take them.
        std::vector<std::uint64_t> loads(nThreads, 0);
        for (const std::uint64_t size : largestFirst) {
            *std::min_element(loads.begin(), loads.end()) += size;
        }
        if (*std::max_element(loads.begin(), loads.end()) <= largestFirst.front()) return nThreads;
    }
    // Reached when no smaller number was enough. An empty list skips the loop, so front() is not
    // called, and gives 1.
    return std::max<std::size_t>(nMost, 1);
}

// Compares identities first and hashes again only when they differ, so an unchanged image costs no
// reading. It may write to verified, so two threads must not call it for the same image at once.
bool Reverify(VerifiedImage& verified) {
    if (platform::IdentityAt(verified.path) ==
        std::optional<platform::FileIdentity>(verified.identity)) {
        return true;
    }
    std::vector<char> buffer(kReadSize);
    const FileDigest found = HashFile(verified.path, buffer);
    // A file that is gone or unreadable fails here as well as one with other contents; verified
    // then keeps its old identity and reader.
    if (found.state != FileDigest::State::kRead || found.digest != verified.digest) return false;
    // The same contents under a new identity are accepted, and taking over that identity spares
    // the next call the hashing.
    verified.identity = found.identity;
    verified.held = found.file;
    return true;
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
            if (problem.detail.empty()) return Shown(problem.name) + " is not listed in " + manifest;
            // rfind from position 0 tests only the start of the text. detail is the name
            // NearlyNamed found: one with the images folder before it is explained here, one with
            // blanks around it below.
            if (problem.detail.rfind(std::string(kImagesDir) + "/", 0) == 0) {
                return Shown(problem.name) + " is not listed in " + manifest + ", which names it " +
                       problem.detail + ": its names start inside " + kImagesDir + "/";
            }
            return Shown(problem.name) + " is not listed in " + manifest + ", which names it \"" +
                   problem.detail + "\": the blanks around it are part of the name";
        case Kind::kMissing:
            return Shown(problem.name) + " is missing";
        case Kind::kUnreadable:
            return Shown(problem.name) + " cannot be read: " + problem.detail;
        case Kind::kEmpty:
            return Shown(problem.name) + " is empty";
        case Kind::kMismatch:
            return Shown(problem.name) + " does not match its SHA-256 in " + manifest;
        case Kind::kChanged:
            return Shown(problem.name) + " changed since it was checked";
    }
    return {};
}

// Keeps the report's order, so the problems that get cut are the last ones.
std::vector<std::string> Describe(const ImageReport& report) {
    std::vector<std::string> lines;
    for (const ImageProblem& problem : report.problems) lines.push_back(Describe(problem));
    return FirstProblems(std::move(lines));
}

std::vector<std::string> FirstProblems(std::vector<std::string> lines) {
    // One line over the limit is let through, because "and 1 more" would take as much room as the
    // problem itself. The count added below is therefore at least 2.
    if (lines.size() <= kProblemsShown + 1) return lines;
    // Counted before resize drops the lines.
    const std::size_t nMore = lines.size() - kProblemsShown;
    lines.resize(kProblemsShown);
    lines.push_back("and " + std::to_string(nMore) + " more");
    return lines;
}

}  // namespace recovery
