// The sound seam on Windows: PlaySoundA, asynchronous, latest request wins. winmm comes from
// System32 when the first cue plays; without it the program is silent.
// clang-format off
#include <windows.h>  // before mmsystem.h, which needs its types
#include <mmsystem.h>
// clang-format on

#include "platform/sound.h"
#include "platform/system_library_win32.h"

namespace platform {
namespace {

using PlaySoundFn = BOOL(WINAPI*)(LPCSTR, HMODULE, DWORD);

PlaySoundFn PlaySoundFunction() {
    static const PlaySoundFn pfnPlaySound =
        SystemFunction<PlaySoundFn>(L"winmm.dll", "PlaySoundA");
    return pfnPlaySound;
}

class WinmmSound final : public Sound {
  public:
    void Play(const CString& strPath) override {
        // No SND_FILENAME and no SND_NODEFAULT: a missing file plays the default sound.
        if (const PlaySoundFn pfnPlaySound = PlaySoundFunction()) {
            pfnPlaySound(strPath.GetString(), GetModuleHandleA(nullptr), SND_ASYNC);
        }
    }
    void StopAll() override {
        if (const PlaySoundFn pfnPlaySound = PlaySoundFunction()) {
            pfnPlaySound(nullptr, nullptr, SND_ASYNC | SND_PURGE | SND_NOWAIT);
        }
    }
};

}  // namespace

std::shared_ptr<Sound> MakeSystemSound() { return std::make_shared<WinmmSound>(); }

}  // namespace platform
