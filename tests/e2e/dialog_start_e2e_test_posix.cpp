// The Linux dialog program started as people start it: from the menu with no argument (it asks
// for the folder and remembers it), with a folder argument that holds no images, misses one or
// is the images' own, with no display, with --help, from a folder whose name is not UTF-8,
// ended by a SIGTERM mid-write, and left with the log copied. The real program, worked through
// the X server (xdotool).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/stalled_run_posix.h"
#include "tests/cli/user_folder_copy.h"
#include "tests/e2e/x_session_posix.h"
#include "tests/support/child_process_posix.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_display_posix.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::Child;
using testing_support::EscapeEndsIt;
using testing_support::Focus;
using testing_support::Running;
using testing_support::WaitForWindow;
using testing_support::WaitUntil;
using testing_support::WindowName;
using testing_support::Xdotool;

const std::string kTitle = "Tavik QM Recovery Tool";
const std::string kChooser = "^Tavik QM Recovery Tool: choose the folder";
constexpr int kExitNoDisplay = 6;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int CommandsBesidesListings(const std::string& callLog) {
    int count = 0;
    std::istringstream lines(callLog);
    for (std::string line; std::getline(lines, line);) count += line != "fastboot/fastboot devices";
    return count;
}

// A home folder of its own, with nothing remembered and nothing kept yet, entered.
class ScratchHome {
  public:
    explicit ScratchHome(const std::string& name)
        : m_previous(fs::current_path()), m_home(fs::path(TAVIK_SCRATCH_DIR) / ("home-" + name)) {
        fs::remove_all(m_home);
        fs::create_directories(m_home);
        setenv("HOME", m_home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_STATE_HOME");
        fs::current_path(m_home);
    }
    ~ScratchHome() {
        fs::current_path(m_previous);
        std::error_code ignored;
        fs::remove_all(m_home, ignored);
    }
    const fs::path& Path() const { return m_home; }
    std::vector<fs::path> Transcripts() const {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry :
             fs::directory_iterator(m_home / ".local/state/tavik-recovery", error)) {
            files.push_back(entry.path());
        }
        return files;
    }

  private:
    fs::path m_previous;
    fs::path m_home;
};

// Cases that drive windows take an X display of their own where the machine has Xvfb, else the
// one in DISPLAY, and skip where there is none: the keyboard's focus is the display's, and cases
// run side by side. The others need none and leave DISPLAY as they found it.
class DialogStart : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* display = std::getenv("DISPLAY")) m_display = display;
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override {
        m_display.empty() ? unsetenv("DISPLAY") : setenv("DISPLAY", m_display.c_str(), 1);
    }
    void UseX() {
        m_x = std::make_unique<testing_support::PrivateXDisplay>();
        if (!m_x->Name().empty()) {
            setenv("DISPLAY", m_x->Name().c_str(), 1);
        } else if (m_display.empty()) {
            GTEST_SKIP() << "no X display: " << m_x->Problem() << ", and DISPLAY is not set";
        }
        if (!Xdotool({"version"})) GTEST_SKIP() << "xdotool cannot be run";
    }

    // Waits for app's message that refuses its folder, accepts it with Enter, and gives the
    // folder chooser that follows.
    static void ChooserAfterRefusal(Child& app, std::string& chooser) {
        const std::string message = WaitForWindow(app.Pid(), "^" + kTitle + "$", 60s);
        ASSERT_FALSE(message.empty()) << "no message about the folder; output: " << app.Output();
        ASSERT_TRUE(Focus(message)) << "the message never had the keyboard";
        Xdotool({"key", "--clearmodifiers", "Return"});
        chooser = WaitForWindow(app.Pid(), kChooser, 60s);
        ASSERT_FALSE(chooser.empty()) << "no folder chooser after the message";
    }

    // Types text into the chooser's folder field, replacing what it holds, and accepts.
    static void Choose(const std::string& chooser, const fs::path& folder) {
        ASSERT_TRUE(Focus(chooser)) << "the folder chooser never had the keyboard";
        Xdotool({"key", "--clearmodifiers", "ctrl+a"});
        Xdotool({"type", "--delay", "5", folder.string()});
        Xdotool({"key", "--clearmodifiers", "Return"});
    }

    // The dialog of app, working in folder.
    static std::string Dialog(Child& app, const fs::path& folder) {
        const std::string window = WaitForWindow(app.Pid(), "^" + kTitle + " .+", 60s);
        if (window.empty()) {
            // Ended, to tell what it said.
            if (Running(app.Pid())) kill(app.Pid(), SIGKILL);
            ADD_FAILURE() << "the dialog never appeared; the program said: " << app.Finish().output;
            return window;
        }
        EXPECT_EQ(WindowName(window), kTitle + " \u2014 " + folder.string());
        return window;
    }

    // Presses Enter in app's dialog on folder, waits for the whole run and leaves with Escape.
    static void RecoverAndLeave(Child& app, const testing_support::UserFolderCopy& folder) {
        const std::string dialog = Dialog(app, folder.Root());
        ASSERT_FALSE(dialog.empty());
        ASSERT_TRUE(Focus(dialog)) << "the dialog never had the keyboard";
        Xdotool({"key", "--clearmodifiers", "Return"});
        ASSERT_TRUE(WaitUntil([&] { return CommandsBesidesListings(folder.CallLog()) == 12; },
                              "the run's 12 commands"))
            << "the run did not send its 12 commands: " << folder.CallLog();
        ASSERT_TRUE(EscapeEndsIt(app.Pid(), 60s)) << "Escape did not end the program after the run";
    }

  private:
    std::string m_display;
    std::unique_ptr<testing_support::PrivateXDisplay> m_x;
};

#define USE_X_OR_SKIP() \
    UseX();             \
    if (IsSkipped()) return

TEST_F(DialogStart, WithoutADisplayItSaysSoInOneLineWithAStatusOfItsOwn) {
    ScratchHome home("no-display");
    const struct {
        const char* what;
        const char* display;
        const char* wayland;
        const char* says;
    } cases[] = {
        {"over SSH, from a text console", nullptr, nullptr, "and there is none here"},
        {"a display that cannot be opened", ":4711", nullptr, "and DISPLAY :4711 cannot be opened"},
        {"a Wayland display that cannot be opened", nullptr, "no-such-wayland",
         "and WAYLAND_DISPLAY no-such-wayland cannot be opened"},
    };
    // As on a text console without a login session; with Qt's Wayland plugin installed, the
    // Wayland client library then has its own say unless the program asks first.
    unsetenv("XDG_RUNTIME_DIR");
    for (const auto& c : cases) {
        c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
        c.wayland ? setenv("WAYLAND_DISPLAY", c.wayland, 1) : unsetenv("WAYLAND_DISPLAY");
        const testing_support::ChildOutcome outcome = testing_support::RunChild({TAVIK_PROGRAM});
        EXPECT_EQ(outcome.status, kExitNoDisplay) << c.what << ": " << outcome.output;
        EXPECT_EQ(outcome.output,
                  std::string("tavik-recovery: needs a graphical session (X11 or Wayland), ") +
                      c.says + "; in a terminal, use tavik-recovery-cli\n")
            << c.what;
    }
}

TEST_F(DialogStart, HelpAndVersionAsADesktopProgramAnswersThemWithoutADisplay) {
    ScratchHome home("help");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    for (const char* option : {"--help", "-h"}) {
        const auto outcome = testing_support::RunChild({TAVIK_PROGRAM, option});
        EXPECT_EQ(outcome.status, 0) << option;
        EXPECT_EQ(outcome.output.rfind("Usage: tavik-recovery [--choose-folder] [FOLDER]\n", 0), 0u)
            << outcome.output;
    }
    for (const char* option : {"--version", "-v"}) {
        const auto outcome = testing_support::RunChild({TAVIK_PROGRAM, option});
        EXPECT_EQ(outcome.status, 0) << option;
        EXPECT_EQ(outcome.output.rfind("tavik-recovery 1.", 0), 0u) << outcome.output;
    }
}

// As from a file manager that hands over the folder it shows: a folder without the images is
// refused in a window, and the chooser asks for the right one; giving up leaves with status 2.
TEST_F(DialogStart, AFolderArgumentWithoutImagesIsRefusedInAWindowBeforeAnyRun) {
    USE_X_OR_SKIP();
    ScratchHome home("no-images");
    fs::create_directories(home.Path() / "Downloads" / "fastboot");
    const fs::path folder = home.Path() / "Downloads";
    Child app({TAVIK_PROGRAM, folder.string()});
    std::string chooser;
    ASSERT_NO_FATAL_FAILURE(ChooserAfterRefusal(app, chooser));
    ASSERT_TRUE(Focus(chooser)) << "the folder chooser never had the keyboard";
    Xdotool({"key", "--clearmodifiers", "Escape"});
    const testing_support::ChildOutcome outcome = app.Finish();
    EXPECT_EQ(outcome.status, 2) << outcome.output;
    EXPECT_NE(outcome.output.find("tavik-recovery: '" + folder.string() +
                                  "' holds no fastboot_images/ folder; give the folder that "
                                  "holds the firmware images (see --help)\n"),
              std::string::npos)
        << outcome.output;
    EXPECT_FALSE(fs::exists(home.Path() / ".config" / "tavik-recovery")) << "nothing remembered";
}

// A folder whose images are not all in place is refused as one without them is, each problem
// named; once mended it is taken, and without a manifest said not to be verified.
TEST_F(DialogStart, AFolderMissingAnImageIsRefusedUntilItHoldsAllNine) {
    USE_X_OR_SKIP();
    testing_support::UserFolderCopy folder("e2e-missing-image");
    ScratchHome home("missing-image");
    const fs::path kernel = folder.Root() / "fastboot_images" / "r58-kernel";
    fs::remove(kernel);
    fs::remove(folder.Root() / "fastboot_images" / "SHA256SUMS");
    Child app({TAVIK_PROGRAM, folder.Root().string()});
    std::string chooser;
    ASSERT_NO_FATAL_FAILURE(ChooserAfterRefusal(app, chooser));
    fs::copy_file(fs::path(TAVIK_USER_FOLDER) / "fastboot_images" / "r58-kernel", kernel);
    ASSERT_NO_FATAL_FAILURE(Choose(chooser, folder.Root()));
    ASSERT_FALSE(Dialog(app, folder.Root()).empty());
    ASSERT_TRUE(EscapeEndsIt(app.Pid(), 60s));
    const testing_support::ChildOutcome outcome = app.Finish();
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("tavik-recovery: '" + folder.Root().string() +
                                  "' does not hold all nine images: fastboot_images/r58-kernel "
                                  "is missing; give the folder that holds the firmware images "
                                  "(see --help)\n"),
              std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("tavik-recovery: The images are not verified: there is no "
                                  "fastboot_images/SHA256SUMS to check them against.\n"),
              std::string::npos)
        << outcome.output;
    EXPECT_EQ(CommandsBesidesListings(folder.CallLog()), 0) << folder.CallLog();
}

// The images' own folder, given or chosen, stands for the folder above it.
TEST_F(DialogStart, TheImagesOwnFolderStandsForTheFolderThatHoldsIt) {
    USE_X_OR_SKIP();
    testing_support::UserFolderCopy folder("e2e-images-folder");
    ScratchHome home("images-folder");
    fs::create_directories(home.Path() / "Documents");
    {
        // Refused first, then the images' folder chosen.
        Child app({TAVIK_PROGRAM, (home.Path() / "Documents").string()});
        std::string chooser;
        ASSERT_NO_FATAL_FAILURE(ChooserAfterRefusal(app, chooser));
        ASSERT_NO_FATAL_FAILURE(Choose(chooser, folder.Root() / "fastboot_images"));
        ASSERT_FALSE(Dialog(app, folder.Root()).empty());
        ASSERT_TRUE(EscapeEndsIt(app.Pid(), 60s));
        EXPECT_EQ(app.Finish().status, 0);
    }
    // Given, as a file manager hands it over.
    Child app({TAVIK_PROGRAM, (folder.Root() / "fastboot_images").string()});
    ASSERT_FALSE(Dialog(app, folder.Root()).empty());
    ASSERT_TRUE(EscapeEndsIt(app.Pid(), 60s));
    EXPECT_EQ(app.Finish().status, 0);
}

TEST_F(DialogStart, FromTheMenuItAsksForTheFolderRemembersItAndRecovers) {
    USE_X_OR_SKIP();
    testing_support::UserFolderCopy folder("e2e-menu-start");
    ScratchHome home("menu-start");
    fs::create_directories(home.Path() / "Documents");

    {
        // The menu starts the installed program with no argument, in the home folder.
        Child app({TAVIK_PROGRAM});
        const std::string chooser = WaitForWindow(app.Pid(), kChooser, 60s);
        ASSERT_FALSE(chooser.empty()) << "no folder chooser appeared; output: " << app.Output();
        // A folder without the images is refused with a message, and the chooser comes back.
        ASSERT_NO_FATAL_FAILURE(Choose(chooser, home.Path() / "Documents"));
        const std::string message = WaitForWindow(app.Pid(), "^" + kTitle + "$", 60s);
        ASSERT_FALSE(message.empty()) << "no message about the folder without images";
        ASSERT_TRUE(Focus(message)) << "the message never had the keyboard";
        Xdotool({"key", "--clearmodifiers", "Return"});
        const std::string again = WaitForWindow(app.Pid(), kChooser, 60s);
        ASSERT_FALSE(again.empty()) << "the chooser did not come back";
        ASSERT_NO_FATAL_FAILURE(Choose(again, folder.Root()));

        ASSERT_NO_FATAL_FAILURE(RecoverAndLeave(app, folder));
        EXPECT_EQ(app.Finish().status, 0);
    }

    // The run's transcript, in the runner's format.
    const std::vector<fs::path> transcripts = home.Transcripts();
    ASSERT_EQ(transcripts.size(), 1u);
    const std::string transcript = Read(transcripts.front());
    for (const std::string& part : std::vector<std::string>{
             "\n=== tavik-recovery 1.", " UTC: recovery in " + folder.Root().string() + "\n",
             "waiting for the device, polling with: fastboot\\fastboot devices",
             "$ fastboot\\fastboot flash kernel .\\fastboot_images\\r58-kernel",
             "; verdict: finished\n", "| [6 of 10] Flashing kernel... Finished.",
             "| Completed.\n"}) {
        EXPECT_NE(transcript.find(part), std::string::npos) << part << "\nin:\n" << transcript;
    }

    // The next start from the menu remembers the folder and asks nothing.
    Child app({TAVIK_PROGRAM});
    ASSERT_FALSE(Dialog(app, folder.Root()).empty());
    EXPECT_EQ(WaitForWindow(app.Pid(), kChooser, 1s), "") << "asked again";
    ASSERT_TRUE(EscapeEndsIt(app.Pid(), 60s));
    EXPECT_EQ(app.Finish().status, 0);
}

TEST_F(DialogStart, APortableFolderWhoseNameIsNotUtf8Works) {
    USE_X_OR_SKIP();
    ScratchHome home("latin1");
    const fs::path folder = fs::path(TAVIK_SCRATCH_DIR) / "caf\xe9-tavik";
    fs::remove_all(folder);
    fs::copy(TAVIK_USER_FOLDER, folder, fs::copy_options::recursive);
    // Started from a file manager: the folder of the program, not the current one.
    Child app({(folder / "tavik-recovery").string()});
    std::string window;
    WaitUntil(
        [&] {
            window = WaitForWindow(app.Pid(), "^" + kTitle + " .+", 1s);
            return !window.empty() || !Running(app.Pid());
        },
        "the dialog or the program's end");
    // A program still showing something else (the folder chooser) is ended, to tell.
    if (window.empty() && Running(app.Pid())) kill(app.Pid(), SIGKILL);
    ASSERT_FALSE(window.empty()) << "no dialog within 60 s; the program said: "
                                 << app.Finish().output;
    ASSERT_TRUE(EscapeEndsIt(app.Pid(), 60s));
    EXPECT_EQ(app.Finish().status, 0);
    fs::remove_all(folder);
}

TEST_F(DialogStart, AnUnwritableStateFolderLeavesTheRunGoingWithoutATranscript) {
    USE_X_OR_SKIP();
    testing_support::UserFolderCopy folder("e2e-no-state");
    ScratchHome home("no-state");
    std::ofstream(home.Path() / "state") << "a file where the folder would be";
    setenv("XDG_STATE_HOME", (home.Path() / "state").c_str(), 1);
    Child app({TAVIK_PROGRAM, folder.Root().string()});
    ASSERT_NO_FATAL_FAILURE(RecoverAndLeave(app, folder));
    const testing_support::ChildOutcome outcome = app.Finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.output.find("tavik-recovery: this run has no transcript: cannot make the "
                                  "folder '" +
                                  (home.Path() / "state" / "tavik-recovery").string() + "'"),
              std::string::npos)
        << outcome.output;
}

// A shutdown's SIGTERM mid-write ends the program once it has said where the device was left,
// on stderr and in the transcript, and fastboot finishes its write after the program has gone.
TEST_F(DialogStart, SigtermDuringAWriteSaysWhereTheDeviceWasLeftAndLeavesTheWriteGoing) {
    USE_X_OR_SKIP();
    testing_support::StalledRun run("e2e-sigterm", "hang kernel 0.01\n");
    ScratchHome home("sigterm");
    Child app({TAVIK_PROGRAM, run.folder.Root().string()});
    const std::string dialog = Dialog(app, run.folder.Root());
    ASSERT_FALSE(dialog.empty());
    ASSERT_TRUE(Focus(dialog)) << "the dialog never had the keyboard";
    Xdotool({"key", "--clearmodifiers", "Return"});
    ASSERT_TRUE(run.calls.WaitFor("flash kernel")) << app.Output();
    ASSERT_EQ(kill(app.Pid(), SIGTERM), 0);
    const testing_support::ChildOutcome outcome = app.Finish();
    EXPECT_EQ(outcome.status, 130) << outcome.output;
    const std::string ending =
        "Interrupted: the dialog was told to end (SIGTERM) during [6 of 10] Flashing kernel, "
        "which fastboot finishes on its own. The device is then left in fastboot mode; run the "
        "recovery again.";
    EXPECT_NE(outcome.output.find("tavik-recovery: " + ending + "\n"), std::string::npos)
        << outcome.output;
    const std::vector<fs::path> transcripts = home.Transcripts();
    ASSERT_EQ(transcripts.size(), 1u);
    const std::string transcript = Read(transcripts.front());
    EXPECT_TRUE(transcript.size() > ending.size() + 1 &&
                transcript.compare(transcript.size() - ending.size() - 1, std::string::npos,
                                   ending + "\n") == 0)
        << transcript;

    // Its hold let go of only now, the write ends as it would have: fastboot records it.
    run.holds.Open();
    EXPECT_TRUE(run.holds.WaitFor("kernel")) << "fastboot did not finish the write";
}

// The desktop's clipboard manager keeps what was copied from the log once the program has left.
TEST_F(DialogStart, TheCopiedLogReachesTheClipboardManagerOnExit) {
    USE_X_OR_SKIP();
    testing_support::UserFolderCopy folder("e2e-clipboard");
    ScratchHome home("clipboard");
    const fs::path kept = home.Path() / "clipboard.txt";
    const fs::path ready = home.Path() / "manager-ready";
    std::vector<std::string> args{TAVIK_CLIPBOARD_MANAGER, kept.string(), ready.string()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t manager = 0;
    ASSERT_EQ(posix_spawn(&manager, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(ready); }, "the clipboard manager"))
        << "the clipboard manager did not take CLIPBOARD_MANAGER";

    {
        Child app({TAVIK_PROGRAM, folder.Root().string()});
        const std::string dialog = Dialog(app, folder.Root());
        ASSERT_FALSE(dialog.empty());
        ASSERT_TRUE(Focus(dialog)) << "the dialog never had the keyboard";
        // The log has the focus: select all of it and copy it, then leave.
        Xdotool({"key", "--clearmodifiers", "ctrl+a"});
        Xdotool({"key", "--clearmodifiers", "ctrl+c"});
        ASSERT_TRUE(EscapeEndsIt(app.Pid(), 60s)) << "Escape did not end the program";
        EXPECT_EQ(app.Finish().status, 0);
    }
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(kept); }, "the kept clipboard"))
        << "the program left without handing the clipboard to the manager";
    EXPECT_EQ(Read(kept), kTitle);
    kill(manager, SIGTERM);
    waitpid(manager, nullptr, 0);
}

}  // namespace
