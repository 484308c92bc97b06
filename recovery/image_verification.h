// The nine images checked against their manifest before anything is sent to the device.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace recovery {

struct ImageProblem {
    enum class Kind {
        kManifestUnreadable,
        kManifestInvalid,
        kNotListed,
        kMissing,
        kUnreadable,
        kMismatch
    };
    Kind kind;
    std::string name;    // the image inside fastboot_images/ ("bl/bl1.bin"); empty for the manifest
    std::string detail;  // why the manifest is invalid or a file cannot be read
    int nLine = 0;       // the manifest's invalid line
};

struct ImageReport {
    bool hasManifest = false;
    // The manifest's own problems, else the images' in the order the run writes them.
    std::vector<ImageProblem> problems;
};

// True when workFolder holds fastboot_images/SHA256SUMS; a link to nothing counts.
bool HasManifest(const std::filesystem::path& workFolder);

// Checks that each image of the run in workFolder/fastboot_images is listed in the manifest,
// present, readable and matches its SHA-256. The listed images are read side by side, one
// thread a processor, the largest first. An invalid manifest leaves the images unread. Without
// a manifest the report says so, or, when bManifestRequired, names the missing manifest as a
// problem.
ImageReport VerifyImages(const std::filesystem::path& workFolder, bool bManifestRequired = false);

// The problem in plain words, with its paths as seen from the work folder.
std::string Describe(const ImageProblem& problem);
// Each problem of report in plain words, in its order.
std::vector<std::string> Describe(const ImageReport& report);

}  // namespace recovery
