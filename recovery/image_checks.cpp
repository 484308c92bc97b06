// The image seam over the folder's manifest.
#include "recovery/image_checks.h"

namespace recovery {

bool FolderImageCheck::HasManifest() { return recovery::HasManifest(m_workFolder); }

std::vector<std::string> FolderImageCheck::Problems() {
    // Asked because a manifest was there: one gone meanwhile leaves the images unverified.
    const ImageReport report = VerifyImages(m_workFolder, true);
    if (!report.problems.empty()) m_failed = true;
    return Describe(report);
}

std::vector<std::string> SettledImageCheck::Problems() { return Describe(m_report); }

}  // namespace recovery
