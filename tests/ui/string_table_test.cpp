// The string table: ids without gaps, and the line endings the log relies on.
#include "ui/string_table.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTableTest, EveryIdFrom129To149LoadsAndNoOther) {
    for (unsigned id = IDS_TITLE; id <= IDS_FAILED; ++id) {
        CString text;
        EXPECT_TRUE(text.LoadString(id)) << id;
        EXPECT_FALSE(text.IsEmpty()) << id;
    }
    for (unsigned id : {0u, 128u, 150u}) {
        CString text = "stale";
        EXPECT_FALSE(text.LoadString(id)) << id;
        EXPECT_TRUE(text.IsEmpty()) << id;
    }
}

TEST(StringTableTest, OnlyFinishedAndRebootEndTheirLine) {
    for (unsigned id = IDS_TITLE; id <= IDS_FAILED; ++id) {
        const std::string text = LoadText(id).str();
        const bool endsLine = text.size() >= 2 && text.substr(text.size() - 2) == "\r\n";
        EXPECT_EQ(endsLine, id == IDS_STEP_FINISHED || id == IDS_REBOOT) << id;
    }
    EXPECT_EQ(LoadText(IDS_INSTALL_DRIVER).str(), "Install\nDriver");
    EXPECT_EQ(LoadText(IDS_FAILED).str().find_first_of("\r\n"), std::string::npos);
}

TEST(StringTableTest, StepTextsCountOneToTenInOrder) {
    for (unsigned step = 1; step <= 10; ++step) {
        const std::string text = LoadText(IDS_STEP_1 + step - 1).str();
        EXPECT_EQ(text.rfind("[" + std::to_string(step) + " of 10] ", 0), 0u) << text;
        EXPECT_EQ(text.back(), '.') << text;
    }
}

}  // namespace
