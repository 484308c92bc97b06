// --check on fastboot.exe files that Windows cannot start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/setup_check.h"
#include "tests/cli/user_folder_copy.h"

namespace {

using testing_support::UserFolderCopy;

// Writes bytes that are no Windows program into the copy's fastboot.exe and expects the same
// single complaint from cli::CheckSetup() for each of them.
class SetupCheckFastbootTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SetupCheckFastbootTest, NamesAFileThatIsNoWindowsProgram) {
    UserFolderCopy folder("check-exe");
    std::filesystem::remove(folder.Fastboot());
    std::ofstream(folder.Fastboot(), std::ios::binary) << GetParam();
    EXPECT_EQ(cli::CheckSetup(),
              std::vector<std::string>{"fastboot cannot be started: fastboot/fastboot.exe is not "
                                       "a Windows program (no MZ and PE header)"});
}

// An "MZ" header whose offset at 0x3C leads to no "PE\0\0".
std::string DosHeaderOnly() {
    std::string head(0x80, '\0');
    head[0] = 'M';
    head[1] = 'Z';
    // The offset 0x40 is 64, inside the 128 bytes, so it can be followed and finds zeros there.
    head[0x3C] = 0x40;
    return head;
}

// From least to most convincing: an empty file, batch text, and a file that passes a test for MZ
// alone.
INSTANTIATE_TEST_SUITE_P(Files, SetupCheckFastbootTest,
                         ::testing::Values(std::string(), std::string("@echo off\r\n"),
                                           DosHeaderOnly()));

}  // namespace
