// Before a run's device prompt: its images checked against their manifest, when it has one.
#pragma once

#include "ui/run_state.h"

namespace recovery {

inline constexpr const char* kCheckingImages = "Checking the images...";
inline constexpr const char* kImagesNotVerified =
    "Error : Images not verified. Nothing was sent to the device.";

// True when the run may go on: no manifest says what the images must be, or all match it.
// Otherwise the fail cue plays and the log names each problem, then kImagesNotVerified; the
// run must then end without sending anything to the device.
bool ImagesPass(ui::RunState& state);

}  // namespace recovery
