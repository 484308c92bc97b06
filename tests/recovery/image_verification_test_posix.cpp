// The image check on Linux file permissions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "recovery/image_verification.h"
#include "tests/recovery/image_folder.h"

namespace {

TEST(ImageVerificationTest, UnreadableImageSaysWhy) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
    testing_support::ImageFolder folder("verify-unreadable");
    folder.Manifest(testing_support::ImageFolder::AllLines());
    std::filesystem::permissions(folder.Images() / "bl" / "tzsw.bin", std::filesystem::perms::none);
    EXPECT_EQ(
        recovery::Describe(recovery::VerifyImages(folder.Root())),
        std::vector<std::string>{"fastboot_images/bl/tzsw.bin cannot be read: Permission denied"});
}

}  // namespace
