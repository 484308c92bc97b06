// What a check verified, asked for again before and after each step, where it does not hang on
// how the system keeps the images unchanged.
#include "recovery/image_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/recovery/image_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ImageFolder;

constexpr const char* kBl1 = "bl\\bl1.bin";

// A run without a manifest has nothing to hold its images to.
TEST(VerifiedImageStepTest, WithoutAManifestNothingIsHeldToAnything) {
    ImageFolder folder("checks-no-manifest");
    recovery::FolderImageCheck check(folder.Folder());
    ASSERT_FALSE(check.HasManifest());
    ASSERT_EQ(check.Problems(), std::vector<std::string>{});
    fs::remove(folder.Images() / "bl/bl1.bin");
    EXPECT_TRUE(check.StillVerified(kBl1));
    EXPECT_TRUE(check.UnchangedByItsStep(kBl1));
}

}  // namespace
