// --check on prepared folders: each kind of problem is named, a sound folder has none.
#include "cli/setup_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/program_file.h"
#include "tests/cli/user_folder_copy.h"

namespace {

using testing_support::UserFolderCopy;

// Damages a copy of the user folder in known ways and compares the texts that cli::CheckSetup()
// returns. The check takes no arguments and the tests name images by relative paths, so the copy
// has to be made first and kept until the check has run. An untouched copy must give an empty
// list, which ties the problems in the other tests to their own changes.
TEST(SetupCheckTest, AssembledFolderIsReady) {
    UserFolderCopy folder("check-ready");
    EXPECT_EQ(cli::CheckSetup(), std::vector<std::string>{});
}

TEST(SetupCheckTest, NamesEveryProblemInPlainWords) {
    UserFolderCopy folder("check-broken");
    std::filesystem::remove("fastboot_images/r58-kernel");
    // Truncating leaves the file in place with zero bytes, which is reported differently from a
    // missing one.
    std::ofstream("fastboot_images/bl/tzsw.bin", std::ios::trunc).close();
    // A fastboot that is there but cannot start: a missing one would fall back on the system's.
    std::filesystem::remove(folder.Fastboot());
    std::ofstream(folder.Fastboot()) << "#!/bin/sh\n";
    std::filesystem::permissions(folder.Fastboot(), std::filesystem::perms::owner_read);
    std::filesystem::create_directory("fastboot_images/u-boot.bin.tmp");
    // By POSIX rules a folder cannot be renamed over an existing file, so the image goes first.
    std::filesystem::remove("fastboot_images/u-boot.bin");
    std::filesystem::rename("fastboot_images/u-boot.bin.tmp", "fastboot_images/u-boot.bin");

    const std::vector<std::string> problems = cli::CheckSetup();
    // Stops the test on any other count, because the lines below index four entries.
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0].rfind("fastboot cannot be started: ", 0), 0u) << problems[0];
    // The order is the check's own, not that of the damage: the kernel was removed first and is
    // named last.
    EXPECT_EQ(problems[1], "image is empty: fastboot_images/bl/tzsw.bin");
    EXPECT_EQ(problems[2], "image is not a file: fastboot_images/u-boot.bin");
    EXPECT_EQ(problems[3], "image missing: fastboot_images/r58-kernel");
}

TEST(SetupCheckTest, FolderInPlaceOfFastbootIsNamed) {
    UserFolderCopy folder("check-folder");
    std::filesystem::remove(folder.Fastboot());
    std::filesystem::create_directory(folder.Fastboot());
    EXPECT_EQ(cli::CheckSetup(),
              std::vector<std::string>{
                  "fastboot cannot be started: " + platform::ProgramFile("fastboot/fastboot") +
                  " is a folder, not a program"});
}

}  // namespace
