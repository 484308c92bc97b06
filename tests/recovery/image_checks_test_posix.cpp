// What a check verified, asked for again before and after each step, on POSIX, where nothing
// keeps a writer away: a file replaced or rewritten since is read again, and passes only when
// it still matches.
#include "recovery/image_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/recovery/image_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Content;
using testing_support::ImageFolder;

constexpr const char* kBl1 = "bl\\bl1.bin";

// Puts bytes in place of an image as a copy from elsewhere does: a new file renamed over it.
void Replace(const ImageFolder& folder, const std::string& name, const std::string& bytes) {
    const fs::path target = folder.Images() / name;
    const fs::path copy = target.string() + ".new";
    std::ofstream(copy, std::ios::binary) << bytes;
    fs::rename(copy, target);
}

// Writes bytes into the image itself, as an editor or a second download does.
void Rewrite(const ImageFolder& folder, const std::string& name, const std::string& bytes) {
    std::ofstream(folder.Images() / name, std::ios::binary | std::ios::trunc) << bytes;
}

struct ChangeCase {
    const char* name;
    std::function<void(const ImageFolder&)> change;
    bool bStillVerified;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class VerifiedImageTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(VerifiedImageTest, IsReadAgainOnceItChanged) {
    ImageFolder folder(std::string("checks-") + GetParam().name);
    folder.Manifest(ImageFolder::AllLines());
    recovery::FolderImageCheck check(folder.Folder());
    ASSERT_TRUE(check.HasManifest());
    ASSERT_EQ(check.Problems(), std::vector<std::string>{});
    GetParam().change(folder);
    EXPECT_EQ(check.StillVerified(kBl1), GetParam().bStillVerified);
    EXPECT_TRUE(check.StillVerified("r58-kernel")) << "only bl/bl1.bin was touched";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, VerifiedImageTest,
    ::testing::Values(
        ChangeCase{"untouched", [](const ImageFolder&) {}, true},
        ChangeCase{"replaced_by_another_image",
                   [](const ImageFolder& f) { Replace(f, "bl/bl1.bin", Content("bl/bl2.bin")); },
                   false},
        ChangeCase{"rewritten_with_other_bytes",
                   [](const ImageFolder& f) { Rewrite(f, "bl/bl1.bin", Content("bl/bl2.bin")); },
                   false},
        ChangeCase{"replaced_by_the_same_bytes",
                   [](const ImageFolder& f) { Replace(f, "bl/bl1.bin", Content("bl/bl1.bin")); },
                   true},
        ChangeCase{"removed", [](const ImageFolder& f) { fs::remove(f.Images() / "bl/bl1.bin"); },
                   false}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// Once its step began, any change at all fails it: what fastboot read cannot be known.
TEST(VerifiedImageStepTest, AnyChangeDuringItsStepFailsIt) {
    ImageFolder folder("checks-during-step");
    folder.Manifest(ImageFolder::AllLines());
    recovery::FolderImageCheck check(folder.Folder());
    ASSERT_TRUE(check.HasManifest());
    ASSERT_EQ(check.Problems(), std::vector<std::string>{});
    ASSERT_TRUE(check.StillVerified(kBl1));
    EXPECT_TRUE(check.UnchangedByItsStep(kBl1));
    Replace(folder, "bl/bl1.bin", Content("bl/bl1.bin"));
    EXPECT_FALSE(check.UnchangedByItsStep(kBl1)) << "the same bytes, but another file";
}

// The bench checks once and holds every device to that check.
TEST(VerifiedImageStepTest, TheBenchsOneCheckHoldsForEveryRun) {
    ImageFolder folder("checks-settled");
    folder.Manifest(ImageFolder::AllLines());
    recovery::SettledImageCheck check(recovery::VerifyImages(folder.Folder(), true));
    ASSERT_EQ(check.Problems(), std::vector<std::string>{});
    check.RunEnded();  // one device's run
    Replace(folder, "r58-system.img", Content("r58-userdata.img"));
    EXPECT_FALSE(check.StillVerified("r58-system.img"));
}

// A run that begins after an image changed fails at once, naming each one that no longer
// matches; one merely written again with the same bytes still passes.
TEST(VerifiedImageStepTest, TheBenchsRunsBeginWithWhatChangedSinceTheCheck) {
    ImageFolder folder("checks-settled-changed");
    folder.Manifest(ImageFolder::AllLines());
    recovery::SettledImageCheck check(recovery::VerifyImages(folder.Folder(), true));
    Rewrite(folder, "r58-system.img", Content("r58-system.img"));
    EXPECT_EQ(check.Problems(), std::vector<std::string>{});
    Replace(folder, "r58-system.img", "another version");
    Rewrite(folder, "bl/bl1.bin", "another version");
    EXPECT_EQ(check.Problems(),
              (std::vector<std::string>{"fastboot_images/bl/bl1.bin changed since it was checked",
                                        "fastboot_images/r58-system.img changed since it was "
                                        "checked"}));
    EXPECT_FALSE(check.Failed()) << "the session's own check passed";
}

}  // namespace
