// The Linux dialog as its program composes it, on the offscreen platform: Start checks the
// images against the folder's manifest before anything reaches the device.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <fstream>

#include "app/dialog_composition.h"
#include "tests/cli/user_folder_copy.h"
#include "ui/recovery_dlg_qt.h"

namespace {

TEST(DialogComposition, ImageThatDoesNotMatchEndsTheRunBeforeTheDevicePrompt) {
    testing_support::UserFolderCopy folder("composed-mismatch");
    std::ofstream("fastboot_images/bl/bl1.bin", std::ios::binary | std::ios::app) << 'x';
    CR58_QN_RecoveryDlg dlg(
        app::ComposeDialogActions("tavik-recovery", [](const std::shared_ptr<ui::RunState>&) {}));
    dlg.show();
    auto* log = dlg.findChild<QPlainTextEdit*>();
    QPushButton* start = nullptr;
    for (QPushButton* button : dlg.findChildren<QPushButton*>()) {
        if (button->text() == "START") start = button;
    }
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

}  // namespace
