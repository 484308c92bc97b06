// Checking the images before anything is sent, and saying why they do not pass.
#include "recovery/image_gate.h"

#include <string>
#include <vector>

#include "recovery/sound_cues.h"

namespace recovery {

bool ImagesPass(ui::RunState& state) {
    ui::ImageCheck* images = state.Images();
    if (!images || !images->HasManifest()) return true;
    // Shown, not logged: once the images pass, the run's log is the same as without the check.
    state.ShowText(kCheckingImages);
    const std::vector<std::string> problems = images->Problems();
    if (problems.empty()) return true;

    CString strReport;
    for (const std::string& problem : problems) strReport += CString(problem + "\r\n");
    state.Sound().Play(kCueFailure);
    state.AppendLog(strReport + kImagesNotVerified, false);
    return false;
}

}  // namespace recovery
