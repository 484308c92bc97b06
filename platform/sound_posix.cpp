// The sound seam on Linux: each cue is played by ALSA's aplay in a child process.
// A new cue ends the one still playing. A cue missing from the folder's sounds/ is taken from
// the installed ones; one missing from both rings the terminal bell instead.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "platform/sound.h"

extern char** environ;

namespace platform {
namespace {

constexpr std::string_view kFolderSounds = "./sounds/";

// The cue's file, or "" when neither the folder nor the installation has it.
std::string CueFile(std::string path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) return path;
    if (!path.starts_with(kFolderSounds)) return {};
    path = TAVIK_SOUNDS_DIR "/" + path.substr(kFolderSounds.size());
    return stat(path.c_str(), &info) == 0 ? path : std::string();
}

class AplaySound final : public Sound {
  public:
    ~AplaySound() override { StopAll(); }

    void Play(const CString& strPath) override {
        std::string path = strPath.str();
        for (char& c : path) {
            if (c == '\\') c = '/';
        }
        std::lock_guard<std::mutex> lock(m_lock);
        StopLocked();
        path = CueFile(std::move(path));
        if (path.empty()) {
            std::fputc('\a', stderr);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("aplay"), const_cast<char*>("-q"), path.data(), nullptr};
        if (posix_spawnp(&m_child, "aplay", &actions, nullptr, argv, environ) != 0) m_child = 0;
        posix_spawn_file_actions_destroy(&actions);
    }

    void StopAll() override {
        std::lock_guard<std::mutex> lock(m_lock);
        StopLocked();
    }

  private:
    void StopLocked() {
        if (m_child <= 0) return;
        kill(m_child, SIGTERM);
        waitpid(m_child, nullptr, 0);
        m_child = 0;
    }

    std::mutex m_lock;
    pid_t m_child = 0;
};

}  // namespace

std::shared_ptr<Sound> MakeSystemSound() { return std::make_shared<AplaySound>(); }

}  // namespace platform
