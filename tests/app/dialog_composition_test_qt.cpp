// The Linux dialog as its program composes it, on the offscreen platform: Start checks the
// images against the folder's manifest before anything reaches the device, and each run ends
// with a note below the log on its transcript, and on why a failed step failed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/dialog_composition.h"
#include "app/run_transcripts.h"
#include "fastboot/command_runner.h"
#include "platform/sound.h"
#include "recovery/image_checks.h"
#include "recovery/recovery_sequence.h"
#include "tests/app/start_button_qt.h"
#include "tests/cli/user_folder_copy.h"
#include "tests/support/child_process_posix.h"
#include "tests/support/qt_events.h"
#include "tests/support/virtual_clock.h"
#include "ui/recovery_dlg_qt.h"

namespace {

namespace fs = std::filesystem;
using testing_support::StartOf;

std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) files.push_back(entry.path());
    return files;
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DialogComposition, ImageThatDoesNotMatchEndsTheRunBeforeTheDevicePrompt) {
    testing_support::UserFolderCopy folder("composed-mismatch");
    std::ofstream("fastboot_images/bl/bl1.bin", std::ios::binary | std::ios::app) << 'x';
    CR58_QN_RecoveryDlg dlg(
        app::ComposeDialogActions("tavik-recovery", [](const std::shared_ptr<ui::RunState>&) {}));
    dlg.show();
    auto* log = dlg.findChild<QPlainTextEdit*>();
    QPushButton* start = StartOf(dlg);
    ASSERT_TRUE(log && start);

    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_FALSE(start->isEnabled());
    // The run's thread waits for each window call: handle them until the buttons are back.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!start->isEnabled() && std::chrono::steady_clock::now() < limit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_TRUE(start->isEnabled()) << "waited a minute for the run to end";
    EXPECT_EQ(log->toPlainText().toStdString(),
              "fastboot_images/bl/bl1.bin does not match its SHA-256 in "
              "fastboot_images/SHA256SUMS\n"
              "Error : Images not verified. Nothing was sent to the device.");
    EXPECT_EQ(folder.CallLog(), "") << "no flash, erase or reboot, not even a listing";
}

// A clock that the run shares but this test owns.
std::shared_ptr<platform::Clock> Borrow(platform::Clock& clock) {
    return std::shared_ptr<platform::Clock>(&clock, [](platform::Clock*) {});
}

// One run of the dialog as the program composes it, its transcripts kept in state, its time
// virtual: every text the log box showed on the way, the last one last.
struct RecordedRun {
    std::vector<std::string> shown;
    std::string copied;  // the log's whole text at the end, as the user copies it
};

RecordedRun RunRecorded(const fs::path& state) {
    testing_support::VirtualClock clock;
    ui::DialogActions actions{{Borrow(clock), platform::MakeSilentSound(),
                               std::make_shared<fastboot::ConsoleCommandRunner>(),
                               std::make_shared<recovery::FolderImageCheck>()},
                              &recovery::StartRun,
                              [](const std::shared_ptr<ui::RunState>&) {}};
    app::RecordEachRun(actions, state);
    CR58_QN_RecoveryDlg dlg(std::move(actions));
    dlg.show();
    auto* log = dlg.findChild<QPlainTextEdit*>();
    RecordedRun run;
    QObject::connect(log, &QPlainTextEdit::textChanged,
                     [&] { run.shown.push_back(log->toPlainText().toStdString()); });
    QTest::mouseClick(StartOf(dlg), Qt::LeftButton);
    testing_support::WhileHandlingEvents([&] { clock.RunUntilIdle(); });
    EXPECT_TRUE(StartOf(dlg)->isEnabled()) << "the run did not end";
    log->selectAll();
    log->copy();
    run.copied = QGuiApplication::clipboard()->text().toStdString();
    return run;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(DialogComposition, EachRunEndsSayingWhereItsTranscriptIsAndWhyAStepFailed) {
    const struct {
        const char* what;
        const char* scenario;
        const char* mismatch;  // an image made not to match its manifest
        std::string end;       // how the run's log ends
        std::string ending;    // what the note follows
    } cases[] = {
        {"completed", "", nullptr, "Reboot device.\nCompleted.", "Reboot device.\nCompleted.\n"},
        // The command line, then fastboot's last lines.
        {"the kernel refused", "fail kernel\n", nullptr,
         "Error : Flashing failed.\n"
         "fastboot said, for fastboot\\fastboot flash kernel .\\fastboot_images\\r58-kernel:\n",
         "FAILED (remote: 'partition write failed')\n  fastboot: error: Command failed\n"},
        {"an image that does not match", "", "fastboot_images/r58-kernel",
         "Error : Images not verified. Nothing was sent to the device.",
         "Error : Images not verified. Nothing was sent to the device.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::UserFolderCopy folder("composed-notes");
        folder.Scenario(c.scenario);
        if (c.mismatch) std::ofstream(c.mismatch, std::ios::binary | std::ios::app) << 'x';
        const fs::path state = folder.Root() / "state" / "tavik-recovery";
        const RecordedRun run = RunRecorded(state);

        const std::vector<fs::path> transcripts = FilesIn(state);
        ASSERT_EQ(transcripts.size(), 1u);
        const std::string note = "The transcript of this run: " + transcripts.front().string();
        EXPECT_NE(run.copied.find(c.end), std::string::npos) << run.copied;
        EXPECT_TRUE(EndsWith(run.copied, c.ending + note)) << run.copied;
        // Said once the run has ended, not before.
        for (std::size_t i = 0; i + 1 < run.shown.size(); ++i) {
            EXPECT_EQ(run.shown[i].find("The transcript"), std::string::npos) << run.shown[i];
        }
        EXPECT_NE(ReadFile(transcripts.front()).find("| " + c.end.substr(0, c.end.find('\n'))),
                  std::string::npos);
    }
}

// What the dialog says of a transcript that cannot be written: at once, below whatever the run
// shows, and again at the end.
void ExpectToldAtOnceAndAtTheEnd(const RecordedRun& run, const std::string& atOnce,
                                 const std::string& atTheEnd) {
    ASSERT_FALSE(run.shown.empty());
    std::size_t first = 0;
    while (first < run.shown.size() && run.shown[first].find(atOnce) == std::string::npos) ++first;
    ASSERT_LT(first, run.shown.size()) << "never said: " << atOnce << "\nat the end:\n"
                                       << run.shown.back();
    EXPECT_EQ(run.shown[first].find("Completed."), std::string::npos) << "said only at the end:\n"
                                                                      << run.shown[first];
    // From then on, under every text of the run.
    for (std::size_t i = first; i + 1 < run.shown.size(); ++i) {
        EXPECT_TRUE(EndsWith(run.shown[i], "\n" + atOnce) || run.shown[i] == atOnce)
            << run.shown[i];
    }
    EXPECT_TRUE(EndsWith(run.copied, "Completed.\n" + atTheEnd)) << run.copied;
}

TEST(DialogComposition, AStateFolderThatCannotBeMadeIsSaidWithTheSystemsReason) {
    testing_support::UserFolderCopy folder("composed-no-state");
    std::ofstream(folder.Root() / "state") << "a file where the folder would be";
    const fs::path state = folder.Root() / "state" / "tavik-recovery";
    const RecordedRun run = RunRecorded(state);
    const std::string note =
        "This run has no transcript: cannot make the folder '" + state.string() + "': File exists.";
    ExpectToldAtOnceAndAtTheEnd(run, note, note);
}

// A full disk, as a tmpfs of one page in a mount namespace of its own: the case runs again in a
// child there.
TEST(DialogComposition, AFullDiskIsSaidAtOnceAndAtTheEnd) {
    const char* const full = std::getenv("TAVIK_FULL_STATE");
    if (!full) {
        if (testing_support::RunChild({"/usr/bin/unshare", "-rm", "/bin/true"}).status != 0) {
            GTEST_SKIP() << "no mount namespace to be had here (unshare -rm fails), so no tmpfs";
        }
        const fs::path state = fs::path(TAVIK_SCRATCH_DIR) / ("full-" + std::to_string(getpid()));
        fs::create_directories(state);
        const testing_support::ChildOutcome outcome = testing_support::RunChild(
            {"/usr/bin/unshare", "-rm", "/bin/sh", "-c",
             "mount -t tmpfs -o size=4k tmpfs \"$1\" && TAVIK_FULL_STATE=\"$1\" exec \"$0\" "
             "--gtest_filter=DialogComposition.AFullDiskIsSaidAtOnceAndAtTheEnd",
             fs::read_symlink("/proc/self/exe").string(), state.string()});
        fs::remove_all(state);
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_NE(outcome.output.find("[  PASSED  ] 1 test."), std::string::npos) << outcome.output;
        return;
    }
    testing_support::UserFolderCopy folder("composed-full-disk");
    const RecordedRun run = RunRecorded(full);
    const std::vector<fs::path> transcripts = FilesIn(full);
    ASSERT_EQ(transcripts.size(), 1u);
    const std::string cut = "The transcript is incomplete: the transcript '" +
                            transcripts.front().string() +
                            "' could not be written (No space left on device)";
    ExpectToldAtOnceAndAtTheEnd(run, cut + "; the run goes on.", cut + ".");
}

}  // namespace
