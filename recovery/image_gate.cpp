// Checking the images before anything is sent, and saying why they do not pass.
#include "recovery/image_gate.h"

#include <string>
#include <vector>

#include "fastboot/images.h"
#include "recovery/image_verification.h"
#include "recovery/sound_cues.h"

namespace recovery {

bool ImagesPass(ui::RunState& state) {
    ui::ImageCheck* images = state.Images();
    if (!images) return true;
    const bool bManifest = images->HasManifest();
    // Shown, not logged: once the images pass, the run's log is the same as without the check.
    if (const std::string underway = images->Underway(); !underway.empty()) {
        state.ShowText(underway);
    }
    const std::vector<std::string> problems = images->Problems();
    if (problems.empty()) {
        if (const std::string passed = images->Passed(); !passed.empty()) {
            state.ShowText(passed);
        }
        if (!bManifest) state.ShowText(kNoManifest);
        return true;
    }

    CString strReport;
    for (const std::string& problem : problems) strReport += CString(problem + "\r\n");
    state.Sound().Play(kCueFailure);
    state.AppendLog(strReport + kImagesNotVerified, false);
    return false;
}

std::string ImageChanged(ui::RunState& state, const char* pszImage, bool bAfterStep) {
    ui::ImageCheck* images = state.Images();
    if (!images) return {};
    const bool bSame = bAfterStep ? images->UnchangedByItsStep(pszImage)
                                  : images->StillVerified(pszImage);
    if (bSame) return {};
    return Describe({ImageProblem::Kind::kChanged, fastboot::SlashedImageName(pszImage), ""});
}

}  // namespace recovery
