// Start pressed in the composed dialog while another program recovers with the same simulator:
// every Tavik QM answers to the same serial, so nothing starts, and the log box says who holds
// the devices, and where.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <string>

#include "tests/app/start_button_qt.h"
#include "tests/cli/record_pipe_posix.h"

namespace testing_support {

// holder: the program that recovers, and its folder, as the log names them; who: dlg, as the
// failure names it.
inline void ExpectStartRefused(const QDialog& dlg, RecordPipe& calls, const std::string& holder,
                               const std::string& who) {
    auto* log = dlg.findChild<QPlainTextEdit*>();
    QPushButton* start = StartOf(dlg);
    ASSERT_TRUE(log && start);
    const std::string before = calls.Text();
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_TRUE(start->isEnabled());
    // The holder waits at its kernel write: any line more would be this dialog's.
    EXPECT_EQ(calls.Text(), before) << who << " sent a command";
    EXPECT_EQ(log->toPlainText().toStdString(),
              "Not started: " + holder +
                  " is recovering on this computer. Every Tavik QM answers to the same serial, "
                  "so only one recovery at a time may write to one; press Start again once it "
                  "has ended.");
}

}  // namespace testing_support
