// Sound cues on Linux: which file each cue plays (the folder's sounds/, then the installed
// ones, else the desktop's alert) and that every request first ends the one before it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/sound_posix.h"
#include "recovery/sound_cues.h"

namespace {

namespace fs = std::filesystem;

// Writes down every request; files in unplayable are refused as libcanberra refuses them.
class RecordingDesktopSounds final : public platform::DesktopSounds {
  public:
    // Events is kept by reference and belongs to the fixture, so the record can still be read
    // after the Sound that owns this object is gone.
    RecordingDesktopSounds(std::vector<std::string>& events, std::set<std::string> unplayable)
        : m_events(events), m_unplayable(std::move(unplayable)) {}
    bool PlayFile(const std::string& file) override {
        m_events.push_back("file:" + file);
        // The request is recorded before it is refused, so a refused file still shows in the
        // events, ahead of whatever is played in its place.
        return m_unplayable.count(file) == 0;
    }
    void PlayAlert() override { m_events.push_back("alert"); }
    void Cancel() override { m_events.push_back("cancel"); }

  private:
    std::vector<std::string>& m_events;
    const std::set<std::string> m_unplayable;
};

// Works in a scratch folder with its own installed sounds.
class DesktopSoundTest : public ::testing::Test {
  protected:
    // The member initializers for m_root and m_installed run before this body, so both paths are
    // ready here. Clearing the root first removes what an earlier process with the same ID may
    // have left. Cue names such as ./sounds/fin.wav are relative, so they resolve inside work.
    DesktopSoundTest() : m_previous(fs::current_path()) {
        fs::remove_all(m_root);
        fs::create_directories(m_root / "work");
        fs::create_directories(m_installed);
        fs::current_path(m_root / "work");
    }
    // Leaves the folder before removing it, as Windows refuses to delete a current directory and
    // later relative paths would have nowhere to resolve. The error_code overload keeps a failed
    // removal from throwing out of a destructor.
    ~DesktopSoundTest() override {
        fs::current_path(m_previous);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    // Each call makes a new Sound with its own recorder, but all of them write to the one events
    // vector.
    std::shared_ptr<platform::Sound> Sound(std::set<std::string> unplayable = {}) {
        return platform::MakeDesktopSound(
            std::make_unique<RecordingDesktopSounds>(events, std::move(unplayable)),
            m_installed.string());
    }
    // Four bytes are enough where the recorder stands in for the player: it looks at the name and
    // never opens the file.
    static void WriteCue(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "RIFF";
    }

    // Cases run as processes of their own, side by side: each has a folder of its own.
    const fs::path m_root = fs::path(TAVIK_SCRATCH_DIR) / ("sound-" + std::to_string(getpid()));
    // Built from m_root, so it must stay declared after it: members are initialized in order of
    // declaration.
    const fs::path m_installed = m_root / "installed";
    std::vector<std::string> events;

  private:
    fs::path m_previous;
};

struct CueCase {
    const char* name;
    bool inFolder;
    bool installed;
    // When false, the recorder refuses ./sounds/fin.wav, though the file itself may be there.
    bool folderCuePlayable;
    std::vector<std::string> requests;  // "@" stands for the installed folder
};

class CueFileTest : public DesktopSoundTest, public ::testing::WithParamInterface<CueCase> {};

// Creates just the files the case names, plays one cue and compares the whole list of requests, so
// an extra, missing or reordered request fails too.
TEST_P(CueFileTest, PlaysTheFolderCueElseTheInstalledOneElseTheAlert) {
    const CueCase& c = GetParam();
    if (c.inFolder) WriteCue("sounds/fin.wav");
    if (c.installed) WriteCue(m_installed / "fin.wav");
    std::set<std::string> unplayable;
    // Must match the string given to PlayFile to the letter, the leading ./ included, or the
    // recorder would accept the file.
    if (!c.folderCuePlayable) unplayable.insert("./sounds/fin.wav");
    Sound(unplayable)->Play(recovery::kCueFinish);
    std::vector<std::string> expected;
    for (std::string request : c.requests) {
        // The case table is built before a fixture exists, so the installed path is filled in
        // here: file:@/fin.wav becomes file:, then the path of m_installed, then /fin.wav.
        if (const auto at = request.find('@'); at != std::string::npos) {
            request.replace(at, 1, m_installed.string());
        }
        expected.push_back(request);
    }
    EXPECT_EQ(events, expected);
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cues, CueFileTest,
    ::testing::Values(CueCase{"folder", true, false, true, {"cancel", "file:./sounds/fin.wav"}},
                      CueCase{
                          "folder_first", true, true, true, {"cancel", "file:./sounds/fin.wav"}},
                      CueCase{"installed", false, true, true, {"cancel", "file:@/fin.wav"}},
                      CueCase{"neither_gives_the_alert", false, false, true, {"cancel", "alert"}},
                      CueCase{"unplayable_gives_the_alert",
                              true,
                              true,
                              false,
                              {"cancel", "file:./sounds/fin.wav", "alert"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The installed fin.wav has the same file name as the request, yet no file request may appear: a
// match on the name alone would give file: with the installed path instead of the alert.
TEST_F(DesktopSoundTest, OnlyTheFolderOfCuesIsLookedForInTheInstalledOnes) {
    WriteCue(m_installed / "fin.wav");
    Sound()->Play("./other/fin.wav");
    EXPECT_EQ(events, (std::vector<std::string>{"cancel", "alert"}));
}

// Two plays and one stop give five events: each play cancels first and then names its file, and
// StopAll adds a lone cancel at the end.
TEST_F(DesktopSoundTest, EachRequestEndsTheOneBeforeItAndStopAllEndsTheLast) {
    WriteCue("sounds/start.wav");
    WriteCue("sounds/ing.wav");
    auto sound = Sound();
    sound->Play(recovery::kCueStart);
    sound->Play(recovery::kCueBusy);
    sound->StopAll();
    EXPECT_EQ(events, (std::vector<std::string>{"cancel", "file:./sounds/start.wav", "cancel",
                                                "file:./sounds/ing.wav", "cancel"}));
}

// A machine without a sound device, made on any machine: libcanberra through ALSA, whose
// default device is a card that is not there.
TEST_F(DesktopSoundTest, NoSoundDeviceWritesNothingToStderr) {
    // Makes the sounds folder, which copy_file would not do. The stub it leaves is then replaced
    // by a real sound, hence overwrite_existing.
    WriteCue("sounds/fin.wav");
    fs::copy_file(TAVIK_SOURCE_DIR "/assets/sounds/fin.wav", "sounds/fin.wav",
                  fs::copy_options::overwrite_existing);
    std::ofstream(m_root / "alsa.conf") << "pcm.!default { type hw card nosuchcard }\n";
    // Both variables must be set before the library is used below, since it takes its driver and
    // ALSA its configuration from the environment.
    setenv("CANBERRA_DRIVER", "alsa", 1);
    setenv("ALSA_CONFIG_PATH", (m_root / "alsa.conf").c_str(), 1);

    // Text still buffered would otherwise land in the captured file and fail the test for
    // something written earlier.
    fflush(stderr);
    const int saved = dup(2);
    const fs::path captured = m_root / "stderr.txt";
    const int file = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    // Redirects the descriptor itself rather than a C++ stream, so that what C libraries write
    // straight to descriptor 2 is caught as well.
    dup2(file, 2);
    close(file);
    {
        // Lives in a block of its own so that it is released while stderr is still captured; a
        // message written on teardown counts too.
        const auto sound = platform::MakeDesktopSound(platform::MakeCanberraSounds(), "");
        // Asks repeatedly, so that a message that comes only with a later request is caught as
        // well.
        for (int cue = 0; cue < 5; ++cue) sound->Play(recovery::kCueFinish);
        sound->StopAll();
    }
    // Flushed before descriptor 2 is put back, or buffered messages would escape to the real
    // stderr and be missed.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    unsetenv("CANBERRA_DRIVER");
    unsetenv("ALSA_CONFIG_PATH");

    std::ifstream in(captured);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "");
}

// libcanberra itself, with or without a sound device on this machine.
TEST(CanberraSoundsTest, RefusesAFileThatIsNotThere) {
    auto sounds = platform::MakeCanberraSounds();
    // This false is what a caller needs in order to fall back to the alert. The Cancel after it
    // runs with nothing playing.
    EXPECT_FALSE(sounds->PlayFile("/nonexistent/tavik/fin.wav"));
    sounds->Cancel();
}

}  // namespace
