// The sound seam: play a cue asynchronously, stop all sound.
// The latest request wins; a missing file gives the platform's default sound.
#pragma once

#include <memory>

#include "platform/cstring.h"

namespace platform {

class Sound {
  public:
    virtual ~Sound() = default;
    // Starts the cue at strPath (relative to the current directory) and returns at once.
    virtual void Play(const CString& strPath) = 0;
    // Ends whatever sound the process is playing.
    virtual void StopAll() = 0;
};

// The platform's own player (PlaySoundA on Windows, a desktop player elsewhere).
std::shared_ptr<Sound> MakeSystemSound();
// Plays nothing.
std::shared_ptr<Sound> MakeSilentSound();

}  // namespace platform
