// Sound cues on Linux: the folder's sounds/ first, then the installed ones. Built with its own
// copy of the sound player whose installed folder is a scratch folder of the test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sound.h"
#include "recovery/sound_cues.h"

namespace {

namespace fs = std::filesystem;

// A stub aplay that writes down its arguments and ends.
class AplayRecord {
  public:
    AplayRecord() : m_previous(fs::current_path()), m_root(fs::path(TAVIK_SCRATCH_DIR) / "sound") {
        const char* path = getenv("PATH");
        m_path = path ? path : "";
        fs::remove_all(m_root);
        fs::create_directories(m_root / "bin");
        fs::create_directories(m_root / "work");
        std::ofstream(m_root / "bin" / "aplay")
            << "#!/bin/sh\necho \"$*\" > '" << (m_root / "record").string() << "'\n";
        fs::permissions(m_root / "bin" / "aplay", fs::perms::owner_all);
        fs::current_path(m_root / "work");
        setenv("PATH", (m_root / "bin").c_str(), 1);
    }
    ~AplayRecord() {
        setenv("PATH", m_path.c_str(), 1);
        fs::current_path(m_previous);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    // The arguments aplay was started with, once it has ended; "" when none was started.
    std::string Arguments() const {
        siginfo_t info{};
        if (waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) != 0) return {};
        std::ifstream record(m_root / "record");
        std::string line;
        std::getline(record, line);
        return line;
    }

  private:
    fs::path m_previous;
    fs::path m_root;
    std::string m_path;
};

void WriteCue(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "RIFF";
}

struct CueCase {
    const char* name;
    bool inFolder;
    bool installed;
    std::string played;  // relative to the working folder, or under the installed folder
};

class SoundFallbackTest : public ::testing::TestWithParam<CueCase> {};

TEST_P(SoundFallbackTest, PlaysTheFolderCueElseTheInstalledOne) {
    const CueCase& c = GetParam();
    fs::remove_all(TAVIK_SOUNDS_DIR);
    AplayRecord aplay;
    if (c.inFolder) WriteCue("sounds/fin.wav");
    if (c.installed) WriteCue(fs::path(TAVIK_SOUNDS_DIR) / "fin.wav");
    auto sound = platform::MakeSystemSound();
    sound->Play(CString(recovery::kCueFinish));
    EXPECT_EQ(aplay.Arguments(), "-q " + c.played);
    sound->StopAll();
    fs::remove_all(TAVIK_SOUNDS_DIR);
}

INSTANTIATE_TEST_SUITE_P(
    Cues, SoundFallbackTest,
    ::testing::Values(CueCase{"folder", true, false, "./sounds/fin.wav"},
                      CueCase{"folder_first", true, true, "./sounds/fin.wav"},
                      CueCase{"installed", false, true, TAVIK_SOUNDS_DIR "/fin.wav"}),
    [](const ::testing::TestParamInfo<CueCase>& info) { return info.param.name; });

}  // namespace
