// The nine images checked against SHA256SUMS in a folder of their own: each way a set can be
// wrong is named with its file and why, and only a set that matches passes.
#include "recovery/image_verification.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recovery/image_checks.h"
#include "tests/recovery/image_folder.h"

namespace {

namespace fs = std::filesystem;

using testing_support::Content;
using testing_support::ImageFolder;

struct FolderCase {
    const char* name;
    std::function<void(const ImageFolder&)> prepare;
    std::vector<std::string> problems;
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

std::string Without(std::string text, const std::string& line) {
    return text.erase(text.find(line), line.size());
}

const char* const kManifest = "fastboot_images/SHA256SUMS";

class ImageSetTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ImageSetTest, NamesEachImageThatFailsAndWhy) {
    const FolderCase& c = GetParam();
    ImageFolder folder(std::string("verify-") + c.name);
    folder.Manifest(ImageFolder::AllLines());
    c.prepare(folder);
    const recovery::ImageReport report = recovery::VerifyImages(folder.Root());
    EXPECT_TRUE(report.hasManifest);
    EXPECT_EQ(recovery::Describe(report), c.problems);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, ImageSetTest,
    ::testing::Values(
        FolderCase{"good", [](const ImageFolder&) {}, {}},
        FolderCase{"star_crlf_and_other_files",
                   [](const ImageFolder& f) {
                       std::string text = "# firmware 1.0\r\n" + ImageFolder::Line("readme.txt");
                       for (const std::string& name : ImageFolder::Names()) {
                           std::string line = ImageFolder::Line(name, " *");
                           text += line.insert(line.size() - 1, "\r");
                       }
                       f.Manifest(text);
                   },
                   {}},
        FolderCase{"missing",
                   [](const ImageFolder& f) { fs::remove(f.Images() / "bl" / "bl2.bin"); },
                   {"fastboot_images/bl/bl2.bin is missing"}},
        FolderCase{
            "mismatch",
            [](const ImageFolder& f) { f.Write("bl/bl1.bin", Content("bl/bl2.bin")); },
            {"fastboot_images/bl/bl1.bin does not match its SHA-256 in " + std::string(kManifest)}},
        FolderCase{"truncated",
                   [](const ImageFolder& f) {
                       const std::string whole = Content("r58-system.img");
                       f.Write("r58-system.img", whole.substr(0, whole.size() - 1));
                   },
                   {"fastboot_images/r58-system.img does not match its SHA-256 in " +
                    std::string(kManifest)}},
        FolderCase{"unlisted",
                   [](const ImageFolder& f) {
                       f.Manifest(
                           Without(ImageFolder::AllLines(), ImageFolder::Line("r58-kernel")));
                   },
                   {"fastboot_images/r58-kernel is not listed in " + std::string(kManifest)}},
        FolderCase{
            "several_in_the_run_s_order",
            [](const ImageFolder& f) {
                f.Write("r58-userdata.img", "");
                fs::remove(f.Images() / "u-boot.bin");
                f.Write("u-boot_recover_partition_ver.bin", "other");
            },
            {"fastboot_images/u-boot_recover_partition_ver.bin does not match its SHA-256 in " +
                 std::string(kManifest),
             "fastboot_images/u-boot.bin is missing",
             "fastboot_images/r58-userdata.img does not match its SHA-256 in " +
                 std::string(kManifest)}},
        FolderCase{"image_is_a_folder",
                   [](const ImageFolder& f) {
                       fs::remove(f.Images() / "r58-ramdisk.img");
                       fs::create_directory(f.Images() / "r58-ramdisk.img");
                   },
                   {"fastboot_images/r58-ramdisk.img cannot be read: it is a folder"}},
        FolderCase{
            "duplicate",
            [](const ImageFolder& f) {
                f.Manifest(ImageFolder::AllLines() + ImageFolder::Line("bl/tzsw.bin"));
            },
            {std::string(kManifest) +
             " is invalid at line 10: bl/tzsw.bin is named a second time (first on line 4)"}},
        FolderCase{"dot_dot",
                   [](const ImageFolder& f) {
                       f.Manifest(ImageFolder::AllLines() + ImageFolder::Line("../r58-kernel"));
                   },
                   {std::string(kManifest) +
                    " is invalid at line 10: the name ../r58-kernel leaves the folder"}},
        FolderCase{
            "malformed",
            [](const ImageFolder& f) { f.Manifest("bl/bl1.bin OK\n" + ImageFolder::AllLines()); },
            {std::string(kManifest) +
             " is invalid at line 1: not in sha256sum's form (64 hex digits, two spaces or a "
             "space and *, the file's name)"}},
        FolderCase{"manifest_is_a_folder",
                   [](const ImageFolder& f) {
                       fs::remove(f.Images() / "SHA256SUMS");
                       fs::create_directory(f.Images() / "SHA256SUMS");
                   },
                   {std::string(kManifest) + " cannot be read: it is a folder"}}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST(ImageVerificationTest, WithoutAManifestNothingIsRead) {
    ImageFolder folder("verify-no-manifest");
    fs::remove(folder.Images() / "bl" / "bl1.bin");
    const recovery::ImageReport report = recovery::VerifyImages(folder.Root());
    EXPECT_FALSE(report.hasManifest);
    EXPECT_TRUE(report.problems.empty());
    EXPECT_FALSE(recovery::HasManifest(folder.Root()));
    // Asked because one was there a moment ago: its absence fails the check.
    EXPECT_EQ(recovery::Describe(recovery::VerifyImages(folder.Root(), true)),
              std::vector<std::string>{std::string(kManifest) + " cannot be read: it is missing"});
}

TEST(ImageVerificationTest, ManifestLinkToNothingIsAManifestThatCannotBeRead) {
    ImageFolder folder("verify-dangling");
    std::error_code error;
    fs::create_symlink("nowhere", folder.Images() / "SHA256SUMS", error);
    if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
    EXPECT_TRUE(recovery::HasManifest(folder.Root()));
    const std::vector<std::string> problems =
        recovery::Describe(recovery::VerifyImages(folder.Root()));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], std::string(kManifest) + " cannot be read: it is missing");
}

TEST(ImageChecksTest, FolderCheckLooksAgainForEveryRun) {
    ImageFolder folder("checks-folder");
    recovery::FolderImageCheck check(folder.Root());
    EXPECT_FALSE(check.HasManifest());
    folder.Manifest(ImageFolder::AllLines());
    folder.Write("bl/bl1.bin", "wrong");
    EXPECT_TRUE(check.HasManifest());
    EXPECT_EQ(check.Problems().size(), 1u);
    EXPECT_TRUE(check.Failed());
    // The user mends the folder between runs: the next run passes.
    folder.Write("bl/bl1.bin", Content("bl/bl1.bin"));
    EXPECT_EQ(check.Problems(), std::vector<std::string>{});
}

TEST(ImageChecksTest, SettledCheckAnswersEveryRunWithItsOneVerdict) {
    std::vector<std::string> expected;
    std::unique_ptr<recovery::SettledImageCheck> check;
    {
        ImageFolder folder("checks-settled");
        folder.Manifest(ImageFolder::AllLines());
        folder.Write("bl/bl1.bin", "wrong");
        check =
            std::make_unique<recovery::SettledImageCheck>(recovery::VerifyImages(folder.Root()));
        expected = recovery::Describe(recovery::VerifyImages(folder.Root()));
    }
    ASSERT_EQ(expected.size(), 1u);
    // The folder is gone: nothing is read again.
    for (int run = 0; run < 3; ++run) {
        EXPECT_TRUE(check->HasManifest());
        EXPECT_EQ(check->Problems(), expected);
    }
    EXPECT_TRUE(check->Failed());
}

}  // namespace
