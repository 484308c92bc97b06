// main for the test programs that show a Qt dialog in their own process.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    // No display needed: the offscreen platform, unless the caller chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
