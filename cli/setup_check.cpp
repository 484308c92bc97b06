// Checking the fastboot executable and the nine images before a run.
#include "cli/setup_check.h"

#include <filesystem>
#include <fstream>
#include <set>

#include "fastboot/images.h"
#include "platform/program_file.h"
#include "recovery/image_verification.h"

namespace cli {

// All paths are relative, so the current directory must already be the recovery folder. Problems
// are collected rather than stopping at the first, and an empty result means none was found.
// imagesNote may be null.
std::vector<std::string> CheckSetup(std::string* imagesNote) {
    std::vector<std::string> problems;
    std::set<std::string> named;  // images with a problem of their own already
    const std::string fastboot = platform::ProgramToRun("fastboot/fastboot");
    for (const std::string& problem : platform::ProgramProblems(fastboot)) {
        problems.push_back("fastboot cannot be started: " + fastboot + " " + problem);
    }
    for (const char* image : fastboot::kAllImages) {
        const std::string name = fastboot::SlashedImageName(image);
        const std::string path = "fastboot_images/" + name;
        // Remembering the count lets one test after the chain tell whether any of its branches
        // reported this image.
        const std::size_t known = problems.size();
        std::error_code error;
        // With an error code, status does not throw; a path whose status cannot be read counts as
        // not existing and is reported as missing.
        const auto status = std::filesystem::status(path, error);
        if (!std::filesystem::exists(status)) {
            problems.push_back("image missing: " + path);
        } else if (!std::filesystem::is_regular_file(status)) {
            problems.push_back("image is not a file: " + path);
        } else if (!std::ifstream(path, std::ios::binary)) {
            // Tried only on regular files, since on some systems opening a folder for reading
            // succeeds. The temporary stream closes again at once.
            problems.push_back("image cannot be read: " + path);
        } else if (std::filesystem::file_size(path, error) == 0) {
            problems.push_back("image is empty: " + path);
        }
        if (problems.size() > known) named.insert(name);
    }
    const recovery::ImageReport report = recovery::VerifyImages(".");
    for (const recovery::ImageProblem& problem : report.problems) {
        // A missing or empty image would fail the manifest check too; skipping names already
        // reported keeps it to one line. This relies on both sides writing the name with the same
        // slashes.
        if (named.count(problem.name) == 0) problems.push_back(recovery::Describe(problem));
    }
    // A missing manifest is noted whatever else was found. The images are called verified only
    // when neither the manifest check nor the file checks above reported one; a fastboot problem
    // does not count against them.
    if (imagesNote) {
        *imagesNote = !report.hasManifest                        ? kNoteNoManifest
                      : report.problems.empty() && named.empty() ? kNoteImagesVerified
                                                                 : "";
    }
    return problems;
}

std::string FastbootInUse() {
    const std::string own = platform::ProgramFile("fastboot/fastboot");
    const std::string used = platform::ProgramToRun("fastboot/fastboot");
    // Empty when the folder's own fastboot is the one that will run, so there is nothing to tell
    // the user.
    if (used == own) return {};
    return "Using the system's fastboot, " + used + ": the folder has no " + own + ".";
}

}  // namespace cli
