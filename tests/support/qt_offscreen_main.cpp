// main for the test programs that show a Qt dialog in their own process.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    // No display needed: the offscreen platform, on a screen that the dialog's design fits,
    // unless the caller chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TAVIK_QT_SCREEN);
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
