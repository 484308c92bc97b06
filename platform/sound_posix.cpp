// The sound seam on Linux: libcanberra, the desktop's event-sound library. A cue missing from
// the folder's sounds/ is taken from the installed ones; one missing from both gives the
// desktop theme's default alert.
#include "platform/sound_posix.h"

#include <alsa/asoundlib.h>
#include <canberra.h>
#include <sys/stat.h>

#include <mutex>
#include <string_view>
#include <utility>

namespace platform {
namespace {

constexpr std::string_view kFolderSounds = "./sounds/";
// Every request uses one id, so cancelling it ends whatever this process plays.
constexpr std::uint32_t kSoundId = 1;
// The sound theme's name for a plain alert.
constexpr const char* kAlertEvent = "bell";

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

class DesktopSound final : public Sound {
  public:
    DesktopSound(std::unique_ptr<DesktopSounds> sounds, std::string installedFolder)
        : m_sounds(std::move(sounds)), m_installedFolder(std::move(installedFolder)) {}

    void Play(const CString& strPath) override {
        const std::string file = CueFile(strPath, m_installedFolder);
        std::lock_guard<std::mutex> lock(m_lock);
        m_sounds->Cancel();
        if (file.empty() || !m_sounds->PlayFile(file)) m_sounds->PlayAlert();
    }

    void StopAll() override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_sounds->Cancel();
    }

  private:
    std::mutex m_lock;  // a cancel and the play after it are one request
    const std::unique_ptr<DesktopSounds> m_sounds;
    const std::string m_installedFolder;
};

// ALSA's own error printer, which writes to stderr for every device it cannot open.
void Unprinted(const char*, int, const char*, int, const char*, ...) {}

class CanberraSounds final : public DesktopSounds {
  public:
    CanberraSounds() {
        // Where libcanberra plays through ALSA, a machine without a sound device is ours to
        // report, and silent is what we report.
        snd_lib_error_set_handler(&Unprinted);
        if (ca_context_create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            return;
        }
        ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Tavik Recovery", nullptr);
        // Without a sound device: silent from now on, rather than trying again for every cue.
        if (ca_context_open(m_context) != CA_SUCCESS) {
            ca_context_destroy(m_context);
            m_context = nullptr;
        }
    }
    ~CanberraSounds() override {
        if (m_context) ca_context_destroy(m_context);
    }
    CanberraSounds(const CanberraSounds&) = delete;
    CanberraSounds& operator=(const CanberraSounds&) = delete;

    bool PlayFile(const std::string& file) override {
        if (!m_context) return false;
        if (ca_context_play(m_context, kSoundId, CA_PROP_MEDIA_FILENAME, file.c_str(), nullptr) ==
            CA_SUCCESS) {
            return true;
        }
        // The file is there (see CueFile), so nothing can play it: no sound device. Silent from
        // now on, rather than trying again for every cue.
        if (Exists(file)) {
            ca_context_destroy(m_context);
            m_context = nullptr;
        }
        return false;
    }
    void PlayAlert() override {
        if (m_context) ca_context_play(m_context, kSoundId, CA_PROP_EVENT_ID, kAlertEvent, nullptr);
    }
    void Cancel() override {
        if (m_context) ca_context_cancel(m_context, kSoundId);
    }

  private:
    ca_context* m_context = nullptr;
};

}  // namespace

std::string CueFile(const CString& strPath, const std::string& installedFolder) {
    std::string path = strPath.str();
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    if (Exists(path)) return path;
    if (!path.starts_with(kFolderSounds)) return {};
    path = installedFolder + "/" + path.substr(kFolderSounds.size());
    return Exists(path) ? path : std::string();
}

std::shared_ptr<Sound> MakeDesktopSound(std::unique_ptr<DesktopSounds> sounds,
                                        std::string installedFolder) {
    return std::make_shared<DesktopSound>(std::move(sounds), std::move(installedFolder));
}

std::unique_ptr<DesktopSounds> MakeCanberraSounds() { return std::make_unique<CanberraSounds>(); }

std::shared_ptr<Sound> MakeSystemSound() {
    return MakeDesktopSound(MakeCanberraSounds(), TAVIK_SOUNDS_DIR);
}

}  // namespace platform
