// The string table: ids without gaps, and the line endings the log relies on.
#include "ui/string_table.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTableTest, EveryIdFrom129To151LoadsAndNoOther) {
    for (unsigned id = IDS_TITLE; id <= IDS_NO_FASTBOOT; ++id) {
        CString text;
        EXPECT_TRUE(text.LoadString(id)) << id;
        EXPECT_FALSE(text.IsEmpty()) << id;
    }
    for (unsigned id : {0u, 128u, 152u}) {
        CString text = "stale";
        EXPECT_FALSE(text.LoadString(id)) << id;
        EXPECT_TRUE(text.IsEmpty()) << id;
    }
}

TEST(StringTableTest, OnlyFinishedAndRebootEndTheirLine) {
    for (unsigned id = IDS_TITLE; id <= IDS_NO_FASTBOOT; ++id) {
        const std::string text = LoadText(id).str();
        const bool endsLine = text.size() >= 2 && text.substr(text.size() - 2) == "\r\n";
        EXPECT_EQ(endsLine, id == IDS_STEP_FINISHED || id == IDS_REBOOT) << id;
    }
    EXPECT_EQ(LoadText(IDS_INSTALL_DRIVER).str(), "Install\nDriver");
    EXPECT_EQ(LoadText(IDS_FAILED).str().find_first_of("\r\n"), std::string::npos);
}

// Shown under the prompt, so it names every way to access and holds no line break of its own.
TEST(StringTableTest, NoPermissionHintNamesEveryWayToGetAccess) {
    const std::string text = LoadText(IDS_NO_PERMISSION).str();
    for (const char* way : {"Install Driver", "tavik-recovery-cli --install-udev-rule", "root"}) {
        EXPECT_NE(text.find(way), std::string::npos) << way;
    }
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
}

// Shown under the prompt: says what is missing and how to get it, without a line break.
TEST(StringTableTest, NoFastbootHintNamesThePackage) {
    const std::string text = LoadText(IDS_NO_FASTBOOT).str();
    for (const char* part :
         {"No fastboot was found", "fastboot/fastboot", "apt install fastboot"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
}

TEST(StringTableTest, StepTextsCountOneToTenInOrder) {
    for (unsigned step = 1; step <= 10; ++step) {
        const std::string text = LoadText(IDS_STEP_1 + step - 1).str();
        EXPECT_EQ(text.rfind("[" + std::to_string(step) + " of 10] ", 0), 0u) << text;
        EXPECT_EQ(text.back(), '.') << text;
    }
}

}  // namespace
