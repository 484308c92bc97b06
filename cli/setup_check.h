// --check: is the folder ready for a run? Flashes nothing.
#pragma once

#include <string>
#include <vector>

namespace cli {

// Problems found in the current directory, each in plain words; empty when ready. The images
// are checked against fastboot_images/SHA256SUMS too; imagesNote, when given, gets
// kNoteImagesVerified when all nine match it, kNoteNoManifest when there is none, else
// nothing.
std::vector<std::string> CheckSetup(std::string* imagesNote = nullptr);

inline constexpr const char* kNoteImagesVerified =
    "images verified: all nine match fastboot_images/SHA256SUMS";
inline constexpr const char* kNoteNoManifest =
    "images not verified: there is no fastboot_images/SHA256SUMS to check them against";

// A line naming the fastboot a run would start when it is not the folder's own; else empty.
std::string FastbootInUse();

}  // namespace cli
