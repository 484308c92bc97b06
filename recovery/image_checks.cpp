// The image seam over the folder's manifest.
#include "recovery/image_checks.h"

#include "fastboot/images.h"
#include "platform/utc_stamp.h"
#include "recovery/image_gate.h"

namespace recovery {

// Replaces the whole set, so images from an earlier check do not linger.
void VerifiedImages::Keep(std::map<std::string, VerifiedImage> images) {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_images = std::move(images);
}

// An image with no kept entry passes, as there is nothing to hold it to. The lock stays held
// during Reverify, so Keep and Clear wait for it.
bool VerifiedImages::StillVerified(const char* pszImage) {
    const std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_images.find(fastboot::SlashedImageName(pszImage));
    return it == m_images.end() || Reverify(it->second);
}

// Compares only the file's identity now with the kept one. A file that can no longer be opened
// gives nullopt, which equals no identity, and so counts as changed.
bool VerifiedImages::UnchangedByItsStep(const char* pszImage) {
    const std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_images.find(fastboot::SlashedImageName(pszImage));
    return it == m_images.end() || platform::IdentityAt(it->second.path) ==
                                       std::optional<platform::FileIdentity>(it->second.identity);
}

std::vector<std::string> VerifiedImages::Changed() {
    std::vector<std::string> changed;
    // No lock is taken here: StillVerified takes m_lock for each image, and locking a std::mutex
    // twice on one thread is undefined.
    for (const char* image : fastboot::kAllImages) {
        if (!StillVerified(image)) changed.push_back(fastboot::SlashedImageName(image));
    }
    return changed;
}

void VerifiedImages::Clear() {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_images.clear();
}

// The answer is remembered and handed to VerifyImages by Problems, so call this first.
bool FolderImageCheck::HasManifest() {
    m_manifestSeen = recovery::HasManifest(m_workFolder);
    return m_manifestSeen;
}

std::vector<std::string> FolderImageCheck::Problems() {
    ImageReport report = VerifyImages(m_workFolder, m_manifestSeen);
    // Only ever set here; a later check without problems does not reset it.
    if (!report.problems.empty()) m_failed = true;
    m_verified.Keep(std::move(report.verified));
    return Describe(report);
}

std::string FolderImageCheck::Underway() { return kCheckingImages; }

SettledImageCheck::SettledImageCheck(ImageReport report,
                                     std::chrono::system_clock::time_point checkedAt)
    : m_report(std::move(report)), m_checkedAt(checkedAt) {
    // Read from m_report, as the parameter has been moved from. Keep gets its own copy, and
    // m_report stays whole for Problems.
    m_verified.Keep(m_report.verified);
}

std::vector<std::string> SettledImageCheck::Problems() {
    // Problems found by the earlier check are repeated as they were; only a report without any
    // leads to checking the kept images again, with one line for each that changed.
    if (!m_report.problems.empty()) return Describe(m_report);
    std::vector<std::string> lines;
    for (const std::string& name : m_verified.Changed()) {
        lines.push_back(Describe({ImageProblem::Kind::kChanged, name, ""}));
    }
    return lines;
}

std::string SettledImageCheck::Passed() {
    const std::string checked =
        "The images were checked at " + platform::UtcStamp(m_checkedAt, true) + " UTC";
    // Without a manifest nothing was verified, so nothing is held to the check.
    return m_report.hasManifest ? checked + " and were unchanged when this run began."
                                : checked + ".";
}

}  // namespace recovery
