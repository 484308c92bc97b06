// A sound seam that plays nothing: for runs without a speaker.
#include "platform/sound.h"

namespace platform {
namespace {

class SilentSound final : public Sound {
  public:
    void Play(const CString&) override {}
    void StopAll() override {}
};

}  // namespace

std::shared_ptr<Sound> MakeSilentSound() { return std::make_shared<SilentSound>(); }

}  // namespace platform
