// The Linux dialog as its program composes it, beside a runner that recovers a device: in a
// program of its own, since the dialog's first Start claims the devices for its process.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "app/dialog_composition.h"
#include "tests/app/claimed_start_qt.h"
#include "tests/cli/stalled_run_posix.h"
#include "tests/support/child_process_posix.h"
#include "ui/recovery_dlg_qt.h"

namespace {

// Every Tavik QM answers to the same serial: while the runner recovers one, Start starts
// nothing, and the log box says which program holds the devices, and where.
TEST(DialogComposition, StartWhileAnotherRecoveryRunsStartsNothingAndSaysWho) {
    testing_support::StalledRun run("composed-claimed", "hang kernel 0.01\n");
    testing_support::Child runner({TAVIK_CLI, "--wait", "60"});
    ASSERT_TRUE(run.calls.WaitFor("flash kernel")) << runner.Output();

    CR58_QN_RecoveryDlg dlg(
        app::ComposeDialogActions("tavik-recovery", [](const std::shared_ptr<ui::RunState>&) {}));
    dlg.show();
    ASSERT_NO_FATAL_FAILURE(testing_support::ExpectStartRefused(
        dlg, run.calls, "tavik-recovery-cli in " + run.folder.Root().string(), "the dialog"));

    run.holds.Open();
    runner.Finish();
}

}  // namespace
