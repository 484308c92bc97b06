// What a check verified stays as it was on Windows: the check holds each image open, shared
// for reading alone, so that no one writes, renames or deletes it until the run is over, while
// fastboot may still read it.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "recovery/image_checks.h"
#include "tests/recovery/image_folder.h"

namespace {

using testing_support::ImageFolder;

// Whether the system lets a program open file for access (GENERIC_READ: as fastboot does;
// GENERIC_WRITE: as a copy over the image does).
bool CanOpen(const std::filesystem::path& file, DWORD access) {
    const HANDLE handle = CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
}

TEST(HeldImageTest, NoOneChangesAVerifiedImageUntilTheRunEnds) {
    ImageFolder folder("checks-held");
    folder.Manifest(ImageFolder::AllLines());
    recovery::FolderImageCheck check(folder.Folder());
    ASSERT_TRUE(check.HasManifest());
    ASSERT_EQ(check.Problems(), std::vector<std::string>{});
    const std::filesystem::path bl1 = folder.Images() / "bl" / "bl1.bin";
    const std::filesystem::path moved = folder.Images() / "bl" / "bl1.old";

    EXPECT_TRUE(CanOpen(bl1, GENERIC_READ)) << "fastboot must still read it";
    EXPECT_FALSE(CanOpen(bl1, GENERIC_WRITE));
    EXPECT_FALSE(MoveFileW(bl1.c_str(), moved.c_str()));
    EXPECT_FALSE(DeleteFileW(bl1.c_str()));
    EXPECT_TRUE(check.StillVerified("bl\\bl1.bin"));
    EXPECT_TRUE(check.UnchangedByItsStep("bl\\bl1.bin"));

    check.RunEnded();
    EXPECT_TRUE(CanOpen(bl1, GENERIC_WRITE)) << "the folder is the user's again between runs";
}

}  // namespace
