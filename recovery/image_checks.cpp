// The image seam over the folder's manifest.
#include "recovery/image_checks.h"

#include "fastboot/images.h"

namespace recovery {

void VerifiedImages::Keep(std::map<std::string, VerifiedImage> images) {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_images = std::move(images);
}

bool VerifiedImages::StillVerified(const char* pszImage) {
    const std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_images.find(fastboot::SlashedImageName(pszImage));
    return it == m_images.end() || Reverify(it->second);
}

bool VerifiedImages::UnchangedByItsStep(const char* pszImage) {
    const std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_images.find(fastboot::SlashedImageName(pszImage));
    return it == m_images.end() || platform::IdentityAt(it->second.path) ==
                                       std::optional<platform::FileIdentity>(it->second.identity);
}

void VerifiedImages::Clear() {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_images.clear();
}

bool FolderImageCheck::HasManifest() {
    m_manifestSeen = recovery::HasManifest(m_workFolder);
    return m_manifestSeen;
}

std::vector<std::string> FolderImageCheck::Problems() {
    ImageReport report = VerifyImages(m_workFolder, m_manifestSeen);
    if (!report.problems.empty()) m_failed = true;
    m_verified.Keep(std::move(report.verified));
    return Describe(report);
}

SettledImageCheck::SettledImageCheck(ImageReport report) : m_report(std::move(report)) {
    m_verified.Keep(m_report.verified);
}

std::vector<std::string> SettledImageCheck::Problems() { return Describe(m_report); }

}  // namespace recovery
