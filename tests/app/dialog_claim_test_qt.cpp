// The Linux dialog as its program composes it, beside a runner that recovers a device: in a
// program of its own, since the dialog's first Start claims the devices for its process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <string>

#include "app/dialog_composition.h"
#include "tests/cli/record_pipe_posix.h"
#include "tests/cli/user_folder_copy.h"
#include "tests/support/child_process_posix.h"
#include "ui/recovery_dlg_qt.h"

namespace {

// Every Tavik QM answers to the same serial: while the runner recovers one, Start starts
// nothing, and the log box says which program holds the devices, and where.
TEST(DialogComposition, StartWhileAnotherRecoveryRunsStartsNothingAndSaysWho) {
    testing_support::UserFolderCopy folder("composed-claimed");
    folder.Scenario("hang kernel 0.01\n");
    testing_support::RecordPipe calls(folder.Root() / "fastboot" / "calls.log");
    testing_support::RecordPipe holds(folder.Root() / "fastboot" / "holds.log");
    calls.Open();
    testing_support::Child runner({TAVIK_CLI, "--wait", "60"});
    ASSERT_TRUE(calls.WaitFor("flash kernel")) << runner.Output();

    CR58_QN_RecoveryDlg dlg(
        app::ComposeDialogActions("tavik-recovery", [](const std::shared_ptr<ui::RunState>&) {}));
    dlg.show();
    auto* log = dlg.findChild<QPlainTextEdit*>();
    QPushButton* start = nullptr;
    for (QPushButton* button : dlg.findChildren<QPushButton*>()) {
        if (button->text() == "START") start = button;
    }
    ASSERT_TRUE(log && start);
    const std::string before = calls.Text();
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_TRUE(start->isEnabled());
    // The runner waits at its kernel write: any line more would be the dialog's.
    EXPECT_EQ(calls.Text(), before) << "the dialog sent a command";
    EXPECT_EQ(log->toPlainText().toStdString(),
              "Not started: tavik-recovery-cli in " +
                  folder.Root().string() +
                  " is recovering on this computer. Every Tavik QM answers to the same serial, "
                  "so only one recovery at a time may write to one; press Start again once it "
                  "has ended.");

    holds.Open();
    runner.Finish();
}

}  // namespace
