// The nine images checked against their manifest before anything is sent to the device.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/read_file.h"
#include "platform/sha256.h"

namespace recovery {

struct ImageProblem {
    enum class Kind {
        kManifestUnreadable,
        kManifestInvalid,
        kNotListed,
        kMissing,
        kUnreadable,
        kEmpty,
        kMismatch,
        kChanged  // since a check verified it
    };
    Kind kind;
    std::string name;    // the image inside fastboot_images/ ("bl/bl1.bin"); empty for the manifest
    std::string detail;  // why the manifest is invalid or a file cannot be read
    int nLine = 0;       // the manifest's invalid line
};

// An image as the check read it: the file it was, and the digest the manifest gives it. The
// file stays open with it: on Windows nobody may then write, rename or delete it.
struct VerifiedImage {
    std::string path;
    platform::FileIdentity identity;
    platform::Sha256Digest digest{};
    std::shared_ptr<platform::FileReader> held;
};

struct ImageReport {
    bool hasManifest = false;
    // The manifest's own problems, else the images' in the order the run writes them.
    std::vector<ImageProblem> problems;
    // The nine by name ("bl/bl1.bin"), when they all matched a manifest.
    std::map<std::string, VerifiedImage> verified;
};

// True when workFolder (a path in UTF-8; on POSIX, the system's bytes as they are) holds
// fastboot_images/SHA256SUMS; a link to nothing counts.
bool HasManifest(const std::string& workFolder);

// Names each of the nine images in workFolder/fastboot_images that is missing, not a regular
// file, unreadable or empty, in the order the run writes them. Reads none of them, so it
// answers at once however large they are: all that is checked of them without a manifest.
std::vector<ImageProblem> ImagesInPlace(const std::string& workFolder);

// Checks that each image of the run in workFolder/fastboot_images is listed in the manifest,
// present, a regular file, readable, not empty and matches its SHA-256. The listed images are
// read side by side, one thread a processor, the largest first. An invalid manifest leaves the
// images unread. Without a manifest the report says so and names each image that is missing,
// not a regular file, unreadable or empty; when bManifestRequired, it names the missing
// manifest as a problem instead.
ImageReport VerifyImages(const std::string& workFolder, bool bManifestRequired = false);

// How many threads hash files of these sizes (largest first) side by side: the fewest that end
// with the largest file, which bounds the time whatever their number, and at most one a
// processor.
std::size_t HashingThreads(const std::vector<std::uint64_t>& largestFirst, std::size_t nProcessors);

// The image verified as report's, read afresh: true when it is the same file or, where it
// changed, still matches its digest; verified then describes what it is now.
bool Reverify(VerifiedImage& verified);

// The problem in plain words, with its paths as seen from the work folder.
std::string Describe(const ImageProblem& problem);
// Each problem of report in plain words, in its order, as FirstProblems shows them.
std::vector<std::string> Describe(const ImageReport& report);

// The first kProblemsShown lines, then "and N more", so that no folder floods a log; all of
// them when only one more would follow.
inline constexpr std::size_t kProblemsShown = 10;
std::vector<std::string> FirstProblems(std::vector<std::string> lines);

}  // namespace recovery
