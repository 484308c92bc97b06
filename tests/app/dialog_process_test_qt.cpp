// The Linux dialog as its program composes it, recovering in a process of its own: ended there
// by the session (SIGTERM, SIGHUP) mid-write, and beside a second dialog in this process. The
// claim and the ending signals are a process's, so the recovering dialog is this program again,
// started for the one case that asks for it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/dialog_composition.h"
#include "app/run_transcripts.h"
#include "app/session_end_qt.h"
#include "tests/app/claimed_start_qt.h"
#include "tests/app/start_button_qt.h"
#include "tests/cli/stalled_run_posix.h"
#include "tests/cli/user_folder_copy.h"
#include "tests/support/child_process_posix.h"
#include "tests/support/file_text.h"
#include "ui/recovery_dlg_qt.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Child;
using testing_support::ExpectStartRefused;
using testing_support::FileText;
using testing_support::StalledRun;
using testing_support::StartOf;
using testing_support::UserFolderCopy;

// Set for the dialog's own process: where it keeps each text its log box shows, the last one
// whole, and its transcripts.
constexpr const char* kShownEnv = "TAVIK_DIALOG_SHOWN";
constexpr const char* kStateEnv = "TAVIK_DIALOG_STATE";

const std::string kLeftInFastboot =
    " during [6 of 10] Flashing kernel, which fastboot finishes on its own. The device is then "
    "left in fastboot mode; run the recovery again.";

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string LastLine(const std::string& text) {
    std::istringstream lines(text);
    std::string last;
    for (std::string line; std::getline(lines, line);) last = line;
    return last;
}

// The dialog as the program composes it, its Start pressed; runs until its process ends.
void RecoverUntilTheProcessEnds(const fs::path& shown, const fs::path& state) {
    ui::DialogActions actions =
        app::ComposeDialogActions("tavik-recovery", [](const std::shared_ptr<ui::RunState>&) {});
    app::EndWithTheSession(*QCoreApplication::instance(), app::RecordEachRun(actions, state));
    CR58_QN_RecoveryDlg dlg(std::move(actions));
    auto* log = dlg.findChild<QPlainTextEdit*>();
    ASSERT_TRUE(log);
    QObject::connect(log, &QPlainTextEdit::textChanged, [&] {
        const fs::path next = shown.string() + ".next";
        std::ofstream(next, std::ios::binary) << log->toPlainText().toStdString();
        fs::rename(next, shown);
    });
    dlg.show();
    QTest::mouseClick(StartOf(dlg), Qt::LeftButton);
    dlg.exec();
    ADD_FAILURE() << "the dialog closed before its process ended";
}

// This program again, for the case now running, as the recovering dialog.
class RecoveringDialog {
  public:
    explicit RecoveringDialog(const UserFolderCopy& folder)
        : m_shown(folder.Root() / "shown.txt"), m_state(folder.Root() / "state") {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        setenv(kShownEnv, m_shown.c_str(), 1);
        setenv(kStateEnv, m_state.c_str(), 1);
        // A group of its own, as a terminal's foreground job, so that a Ctrl-C reaches it alone.
        testing_support::ChildOptions options;
        options.ownGroup = true;
        m_child = std::make_unique<Child>(
            std::vector<std::string>{
                fs::read_symlink("/proc/self/exe").string(),
                std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
            options);
        unsetenv(kShownEnv);
        unsetenv(kStateEnv);
    }
    Child& Process() { return *m_child; }
    // The last text its log box showed.
    std::string Shown() const { return FileText(m_shown); }
    // Its one transcript.
    std::string Transcript() const {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(m_state, error))
            files.push_back(entry.path());
        return files.size() == 1 ? FileText(files.front()) : "";
    }

  private:
    fs::path m_shown;
    fs::path m_state;
    std::unique_ptr<Child> m_child;
};

// In the dialog's own process, the case is that dialog.
#define BE_THE_RECOVERING_DIALOG_IF_ASKED()                        \
    if (const char* shown = std::getenv(kShownEnv)) {              \
        RecoverUntilTheProcessEnds(shown, std::getenv(kStateEnv)); \
        return;                                                    \
    }

// A logout's SIGHUP, a shutdown's SIGTERM and the Ctrl-C of the terminal it was started from
// end the dialog as they end the runner: the log box, the transcript and stderr say where the
// device was left, and fastboot, in a process group of its own, finishes the write it was given.
struct EndingSignalCase {
    const char* name;
    int signal;
    bool wholeGroup;  // sent to the dialog's process group, as a terminal sends its Ctrl-C
    const char* cause;
};

void PrintTo(const EndingSignalCase& c, std::ostream* out) { *out << c.name; }

class DialogEndingSignalTest : public ::testing::TestWithParam<EndingSignalCase> {};

TEST_P(DialogEndingSignalTest, SaysWhereTheDeviceWasLeftAndLeavesFastbootAtItsWrite) {
    BE_THE_RECOVERING_DIALOG_IF_ASKED();
    StalledRun run(std::string("dialog-ending-") + GetParam().name, "hang kernel 0.01\n");
    RecoveringDialog dialog(run.folder);
    ASSERT_TRUE(run.calls.WaitFor("flash kernel")) << dialog.Process().Output();
    if (GetParam().wholeGroup) {
        dialog.Process().SignalGroup(GetParam().signal);
    } else {
        ASSERT_EQ(kill(dialog.Process().Pid(), GetParam().signal), 0);
    }
    const testing_support::ChildOutcome outcome = dialog.Process().Finish();
    EXPECT_EQ(outcome.status, 130) << outcome.output;

    const std::string ending = std::string("Interrupted: ") + GetParam().cause + kLeftInFastboot;
    EXPECT_NE(outcome.output.find("tavik-recovery: " + ending + "\n"), std::string::npos)
        << outcome.output;
    EXPECT_TRUE(EndsWith(dialog.Shown(), "\n" + ending)) << dialog.Shown();
    EXPECT_TRUE(EndsWith(LastLine(dialog.Transcript()), " " + ending)) << dialog.Transcript();

    // The write goes on without the dialog: its hold is let go of and ends as it would have.
    run.holds.Open();
    EXPECT_TRUE(run.holds.WaitFor("kernel")) << "fastboot did not finish the write";
    EXPECT_TRUE(dialog.Process().WaitForLeftovers()) << "fastboot did not end on its own";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, DialogEndingSignalTest,
    ::testing::Values(
        EndingSignalCase{"sigterm", SIGTERM, false, "the dialog was told to end (SIGTERM)"},
        EndingSignalCase{"sighup", SIGHUP, false, "the terminal hung up (SIGHUP)"},
        EndingSignalCase{"ctrl_c", SIGINT, true, "Ctrl-C reached the dialog (SIGINT)"}),
    [](const ::testing::TestParamInfo<EndingSignalCase>& info) {
        return std::string(info.param.name);
    });

// Every Tavik QM answers to the same serial: while one dialog recovers, a second dialog's
// Start starts nothing, and its log box says which program holds the devices, and where.
TEST(TwoDialogs, TheSecondStartsNothingWhileTheFirstRecoversAndSaysWho) {
    BE_THE_RECOVERING_DIALOG_IF_ASKED();
    StalledRun run("two-dialogs", "hang kernel 0.01\n");
    RecoveringDialog first(run.folder);
    ASSERT_TRUE(run.calls.WaitFor("flash kernel")) << first.Process().Output();

    ui::DialogActions actions =
        app::ComposeDialogActions("tavik-recovery", [](const std::shared_ptr<ui::RunState>&) {});
    app::RecordEachRun(actions, run.folder.Root() / "second-state");
    CR58_QN_RecoveryDlg second(std::move(actions));
    second.show();
    ASSERT_NO_FATAL_FAILURE(ExpectStartRefused(
        second, run.calls, "tavik-recovery in " + run.folder.Root().string(), "the second dialog"));

    ASSERT_EQ(kill(first.Process().Pid(), SIGTERM), 0);
    first.Process().Finish();
    run.holds.Open();
    EXPECT_TRUE(first.Process().WaitForLeftovers()) << "fastboot did not end on its own";
}

}  // namespace
