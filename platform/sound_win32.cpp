// The sound seam on Windows: PlaySoundA, asynchronous, latest request wins.
// clang-format off
#include <windows.h>  // before mmsystem.h, which needs its types
#include <mmsystem.h>
// clang-format on

#include "platform/sound.h"

namespace platform {
namespace {

class WinmmSound final : public Sound {
  public:
    void Play(const CString& strPath) override {
        // No SND_FILENAME and no SND_NODEFAULT: a missing file plays the default sound.
        PlaySoundA(strPath.GetString(), GetModuleHandleA(nullptr), SND_ASYNC);
    }
    void StopAll() override { PlaySoundA(nullptr, nullptr, SND_ASYNC | SND_PURGE | SND_NOWAIT); }
};

}  // namespace

std::shared_ptr<Sound> MakeSystemSound() { return std::make_shared<WinmmSound>(); }

}  // namespace platform
