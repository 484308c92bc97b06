// The Linux sound seam's parts: which file a cue plays, and the desktop's sound service that
// plays it. Split so that the choice of file and the order of requests can be tested without a
// sound device.
#pragma once

#include <memory>
#include <string>

#include "platform/cstring.h"
#include "platform/sound.h"

namespace platform {

// The desktop's event sounds, one at a time.
class DesktopSounds {
  public:
    virtual ~DesktopSounds() = default;
    // Starts the file and returns at once; false when it cannot be played.
    virtual bool PlayFile(const std::string& file) = 0;
    // Starts the desktop theme's default alert and returns at once.
    virtual void PlayAlert() = 0;
    // Ends what the two above started.
    virtual void Cancel() = 0;
};

// The file a cue path such as ".\sounds\fin.wav" plays: the one in the current folder, else
// the one of that name in installedFolder; "" when neither exists.
std::string CueFile(const CString& strPath, const std::string& installedFolder);

// The sound seam over desktop sounds: each request cancels the one before it, and a cue
// without a playable file gives the default alert.
std::shared_ptr<Sound> MakeDesktopSound(std::unique_ptr<DesktopSounds> sounds,
                                        std::string installedFolder);

// libcanberra's sounds; silent where there is no sound device.
std::unique_ptr<DesktopSounds> MakeCanberraSounds();

}  // namespace platform
