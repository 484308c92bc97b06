// Before a run's device prompt: its images checked against their manifest, when it has one.
#pragma once

#include <string>

#include "ui/run_state.h"

namespace recovery {

inline constexpr const char* kCheckingImages = "Checking the images...";
inline constexpr const char* kImagesNotVerified =
    "Error : Images not verified. Nothing was sent to the device.";

inline constexpr const char* kNoManifest =
    "The images are not verified: there is no fastboot_images/SHA256SUMS to check them against.";

// True when the run may go on: all nine images match their manifest or, without one, are
// there and not empty. The check's own words are shown while it works and once the images
// passed, then, without a manifest, kNoManifest. Otherwise the fail cue plays and the log names
// each problem, then kImagesNotVerified; the run must then end without sending anything to the
// device.
bool ImagesPass(ui::RunState& state);

// Empty while pszImage is what the check verified, asked just before its step (bAfterStep
// false) or once the step is over; else the line that says it changed.
std::string ImageChanged(ui::RunState& state, const char* pszImage, bool bAfterStep);

}  // namespace recovery
