// The nine images checked against SHA256SUMS in a folder of their own: each way a set can be
// wrong is named with its file and why, and only a set that matches passes.
#include "recovery/image_verification.h"

#include <gtest/gtest.h>

#include <chrono>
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

// Checks the text that an image check gives for a folder, word for word and in order, so a changed
// message or a changed sequence of problems fails here. The folder cases start from a complete
// manifest, let one function spoil the set, and compare the described report with the expected
// lines. Later tests drop the manifest, or ask the two check objects: one that looks at the folder
// again for a run and one that answers from a finished report. The last cases work on file sizes
// alone and settle how many threads hash them.
struct FolderCase {
    // Becomes part of both the folder's name and the test's name, so it must be unique here and
    // hold only letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // Runs after a complete manifest was written, so a case changes only what it is about; an
    // empty body leaves a good set.
    std::function<void(const ImageFolder&)> prepare;
    // The whole expected list in its order; empty means that the set passes.
    std::vector<std::string> problems;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of FolderCase;
// without it a failure would print the struct as raw bytes.
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

// Removes the first occurrence only. The line must be in the text: otherwise find gives npos and
// erase throws std::out_of_range.
std::string Without(std::string text, const std::string& line) {
    return text.erase(text.find(line), line.size());
}

// A plain pointer, so an expression that joins it to a literal must wrap one side in std::string
// first.
const char* const kManifest = "fastboot_images/SHA256SUMS";

class ImageSetTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ImageSetTest, NamesEachImageThatFailsAndWhy) {
    const FolderCase& c = GetParam();
    // A folder for each case, such as verify-missing, keeps cases apart when they run at the same
    // time.
    ImageFolder folder(std::string("verify-") + c.name);
    // Written before prepare, which may then leave it, replace it or remove it.
    folder.Manifest(ImageFolder::AllLines());
    c.prepare(folder);
    const recovery::ImageReport report = recovery::VerifyImages(folder.Folder());
    // Holds even where SHA256SUMS is a folder: something of that name that cannot be read still
    // counts as a manifest, not as none.
    EXPECT_TRUE(report.hasManifest);
    EXPECT_EQ(recovery::Describe(report), c.problems);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, ImageSetTest,
    ::testing::Values(
        FolderCase{"good", [](const ImageFolder&) {}, {}},
        FolderCase{"star_crlf_and_other_files",
                   [](const ImageFolder& f) {
                       // A remark and an entry for a file that is none of the nine: neither may
                       // become a problem.
                       std::string text = "# firmware 1.0\r\n" + ImageFolder::Line("readme.txt");
                       for (const std::string& name : ImageFolder::Names()) {
                           std::string line = ImageFolder::Line(name, " *");
                           // The line ends in a newline, so inserting at size - 1 puts the
                           // carriage return just before it and makes a CRLF ending.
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
                       // One byte short: the file is there and not empty, so only a digest over
                       // its whole length can tell the difference.
                       f.Write("r58-system.img", whole.substr(0, whole.size() - 1));
                   },
                   {"fastboot_images/r58-system.img does not match its SHA-256 in " +
                    std::string(kManifest)}},
        FolderCase{"names_with_a_blank_after_them",
                   [](const ImageFolder& f) {
                       std::string text;
                       for (const std::string& name : ImageFolder::Names()) {
                           std::string line = ImageFolder::Line(name);
                           // The blank goes in before the newline, so the entry names "r58-kernel
                           // ", which is a legal name of another file. The other eight entries
                           // stay right, which leaves exactly one problem.
                           text += name == "r58-kernel" ? line.insert(line.size() - 1, " ") : line;
                       }
                       f.Manifest(text);
                   },
                   {"fastboot_images/r58-kernel is not listed in " + std::string(kManifest) +
                    ", which names it \"r58-kernel \": the blanks around it are part of the "
                    "name"}},
        FolderCase{"names_from_the_parent_folder",
                   [](const ImageFolder& f) {
                       std::string text;
                       for (const std::string& name : ImageFolder::Names()) {
                           // The digest is that of the image's proper content, so the path alone
                           // is wrong: it starts at the parent folder instead of inside
                           // fastboot_images/.
                           text += name == "bl/bl1.bin"
                                       ? testing_support::HexSha256(Content(name)) +
                                             "  fastboot_images/bl/bl1.bin\n"
                                       : ImageFolder::Line(name);
                       }
                       f.Manifest(text);
                   },
                   {"fastboot_images/bl/bl1.bin is not listed in " + std::string(kManifest) +
                    ", which names it fastboot_images/bl/bl1.bin: its names start inside "
                    "fastboot_images/"}},
        FolderCase{"a_text_of_many_wrong_lines_shows_ten",
                   [](const ImageFolder& f) {
                       std::string text;
                       // Not one of the 500 lines is in the right form. The count expected below
                       // is 500 - 10 = 490, so the images that such a manifest fails to list add
                       // no problems of their own.
                       for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i) + "\n";
                       f.Manifest(text);
                   },
                   [] {
                       std::vector<std::string> lines;
                       for (int i = 1; i <= 10; ++i) {
                           lines.push_back(std::string(kManifest) + " is invalid at line " +
                                           std::to_string(i) +
                                           ": not in sha256sum's form (64 hex digits, two spaces "
                                           "or a space and *, the file's name)");
                       }
                       lines.push_back("and 490 more");
                       return lines;
                   }()},
        FolderCase{"unlisted",
                   [](const ImageFolder& f) {
                       // The image itself stays in the folder; a file without a digest to hold it
                       // against fails although nothing is wrong with it.
                       f.Manifest(
                           Without(ImageFolder::AllLines(), ImageFolder::Line("r58-kernel")));
                   },
                   {"fastboot_images/r58-kernel is not listed in " + std::string(kManifest)}},
        FolderCase{
            "several_in_the_run_s_order",
            [](const ImageFolder& f) {
                // Spoiled in another order than the expected one, so the report has to follow the
                // order in which a run flashes the images. The empty file is also reported as
                // empty, not as a mismatch.
                f.Write("r58-userdata.img", "");
                fs::remove(f.Images() / "u-boot.bin");
                f.Write("u-boot_recover_partition_ver.bin", "other");
            },
            {"fastboot_images/u-boot_recover_partition_ver.bin does not match its SHA-256 in " +
                 std::string(kManifest),
             "fastboot_images/u-boot.bin is missing",
             "fastboot_images/r58-userdata.img is empty"}},
        FolderCase{"image_is_a_folder",
                   [](const ImageFolder& f) {
                       // The file has to go first, as create_directory does not replace one. A
                       // folder of that name is unreadable, not missing.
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
                       // The name would resolve to a file beside fastboot_images/, so the entry is
                       // refused for its path, before any question of its digest.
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

// Nothing says what the images must be, but a run still needs all nine, each a file with
// something in it.
TEST(ImageVerificationTest, WithoutAManifestEachImageMustBeThereAndNotEmpty) {
    ImageFolder folder("verify-no-manifest");
    // A new ImageFolder holds the nine images but no SHA256SUMS, and that alone is no problem.
    EXPECT_TRUE(recovery::VerifyImages(folder.Folder()).problems.empty());
    // Three kinds of damage to three images: gone, empty, and replaced by a folder. The report
    // must tell them apart.
    fs::remove(folder.Images() / "bl" / "bl1.bin");
    folder.Write("u-boot.bin", "");
    fs::remove(folder.Images() / "r58-kernel");
    fs::create_directory(folder.Images() / "r58-kernel");
    const recovery::ImageReport report = recovery::VerifyImages(folder.Folder());
    EXPECT_FALSE(report.hasManifest);
    EXPECT_EQ(recovery::Describe(report),
              (std::vector<std::string>{"fastboot_images/bl/bl1.bin is missing",
                                        "fastboot_images/u-boot.bin is empty",
                                        "fastboot_images/r58-kernel cannot be read: it is a folder"}));
    // The six unharmed images are not counted as verified either, since there was no digest to
    // compare them with.
    EXPECT_TRUE(report.verified.empty());
    EXPECT_FALSE(recovery::HasManifest(folder.Folder()));
    // Asked because one was there a moment ago: its absence fails the check.
    EXPECT_EQ(recovery::Describe(recovery::VerifyImages(folder.Folder(), true)),
              std::vector<std::string>{std::string(kManifest) + " cannot be read: it is missing"});
}

TEST(ImageVerificationTest, ManifestLinkToNothingIsAManifestThatCannotBeRead) {
    ImageFolder folder("verify-dangling");
    std::error_code error;
    // The overload with an error code lets a system that refuses symbolic links skip the test
    // instead of throwing.
    fs::create_symlink("nowhere", folder.Images() / "SHA256SUMS", error);
    if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
    // The link itself counts. A test that followed it would find nothing and treat the set as one
    // without a manifest, which would drop the digest check silently.
    EXPECT_TRUE(recovery::HasManifest(folder.Folder()));
    const std::vector<std::string> problems =
        recovery::Describe(recovery::VerifyImages(folder.Folder()));
    // Stops the test before problems[0] is read from an empty list; it also shows that the images
    // add no problems once the manifest is unreadable.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], std::string(kManifest) + " cannot be read: it is missing");
}

TEST(ImageChecksTest, FolderCheckLooksAgainForEveryRun) {
    ImageFolder folder("checks-folder");
    // Made before there is a manifest, so the change from false to true below can only come from
    // looking at the folder again.
    recovery::FolderImageCheck check(folder.Folder());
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
    // Declared outside the block because the check has to outlive the folder.
    std::unique_ptr<recovery::SettledImageCheck> check;
    {
        ImageFolder folder("checks-settled");
        folder.Manifest(ImageFolder::AllLines());
        folder.Write("bl/bl1.bin", "wrong");
        check =
            std::make_unique<recovery::SettledImageCheck>(recovery::VerifyImages(folder.Folder()));
        // Must run inside the block, while the folder still exists, to give the texts that the
        // settled check has to repeat later.
        expected = recovery::Describe(recovery::VerifyImages(folder.Folder()));
    }
    // Makes sure there is a real problem to repeat; two empty lists would also be equal.
    ASSERT_EQ(expected.size(), 1u);
    // The folder is gone: nothing is read again.
    for (int run = 0; run < 3; ++run) {
        EXPECT_TRUE(check->HasManifest());
        EXPECT_EQ(check->Problems(), expected);
    }
    EXPECT_TRUE(check->Failed());
}

// The bench's runs each begin long after the one check: each is told when that was.
TEST(ImageChecksTest, SettledCheckTellsEachRunWhenItChecked) {
    using namespace std::chrono;
    // sys_days is midnight UTC, so the sum is 00:49:11.123, the time in the text below whatever
    // the machine's time zone.
    const system_clock::time_point checkedAt =
        sys_days{year{2026} / 12 / 20} + hours{0} + minutes{49} + seconds{11} + milliseconds{123};
    ImageFolder folder("checks-settled-when");
    folder.Manifest(ImageFolder::AllLines());
    recovery::SettledImageCheck check(recovery::VerifyImages(folder.Folder()), checkedAt);
    EXPECT_EQ(check.Underway(), "") << "a run reads no image that did not change";
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(check.Problems(), std::vector<std::string>{});
        EXPECT_EQ(check.Passed(),
                  "The images were checked at 2026-12-20 00:49:11.123 UTC and were unchanged "
                  "when this run began.");
        // Ends the first run, so the second turn shows that neither the verdict nor the time is
        // lost between runs.
        check.RunEnded();
    }
}

TEST(ImageChecksTest, SettledCheckWithoutAManifestSaysOnlyWhenItChecked) {
    using namespace std::chrono;
    const system_clock::time_point checkedAt = sys_days{year{2027} / 1 / 2} + hours{23};
    ImageFolder folder("checks-settled-none");
    // Without digests the check cannot say that the images are unchanged, so its sentence ends
    // after the time. Whole seconds still show their milliseconds, as .000.
    recovery::SettledImageCheck check(recovery::VerifyImages(folder.Folder()), checkedAt);
    EXPECT_FALSE(check.HasManifest());
    EXPECT_EQ(check.Problems(), std::vector<std::string>{});
    EXPECT_EQ(check.Passed(), "The images were checked at 2027-01-02 23:00:00.000 UTC.");
}

TEST(ImageChecksTest, FolderCheckSaysItIsCheckingAndNothingOnceTheImagesPassed) {
    ImageFolder folder("checks-folder-words");
    folder.Manifest(ImageFolder::AllLines());
    recovery::FolderImageCheck check(folder.Folder());
    // This check reads the images during the run, so it has something to say while it works and no
    // earlier time to report afterwards, the reverse of the settled check.
    EXPECT_EQ(check.Underway(), "Checking the images...");
    EXPECT_EQ(check.Problems(), std::vector<std::string>{});
    EXPECT_EQ(check.Passed(), "");
}

struct ThreadCase {
    const char* name;
    std::vector<std::uint64_t> sizes;  // largest first
    // An upper limit only: nine equal files on 15 processors take 9 threads, on 4 processors 4.
    std::size_t nProcessors;
    std::size_t nThreads;
};

void PrintTo(const ThreadCase& c, std::ostream* out) { *out << c.name; }

class HashingThreadsTest : public ::testing::TestWithParam<ThreadCase> {};

// Memory grows with every thread, the time only with the largest file.
TEST_P(HashingThreadsTest, AreTheFewestThatEndWithTheLargestFile) {
    EXPECT_EQ(recovery::HashingThreads(GetParam().sizes, GetParam().nProcessors),
              GetParam().nThreads);
}

// In one_large the other eight sum to 671, less than 900, so a second thread is done with them
// before the first ends. In two_halves 250 + 250 just equals 500, and 2 still suffice. Nine files
// of 10 need 9 threads, as two files on one thread would take 20. Empty files still get one
// thread, not none.
INSTANTIATE_TEST_SUITE_P(
    Images, HashingThreadsTest,
    ::testing::Values(
        // The demo's set: a system image larger than the other eight together.
        ThreadCase{"one_large", {900, 300, 200, 100, 50, 10, 5, 5, 1}, 15, 2},
        ThreadCase{"nine_alike", {10, 10, 10, 10, 10, 10, 10, 10, 10}, 15, 9},
        ThreadCase{"fewer_processors", {10, 10, 10, 10, 10, 10, 10, 10, 10}, 4, 4},
        ThreadCase{"one_processor", {900, 300}, 1, 1},
        ThreadCase{"two_halves", {500, 250, 250}, 15, 2},
        ThreadCase{"one_file", {7}, 15, 1},
        ThreadCase{"empty_files", {0, 0, 0}, 15, 1}),
    [](const ::testing::TestParamInfo<ThreadCase>& info) { return std::string(info.param.name); });

}  // namespace
