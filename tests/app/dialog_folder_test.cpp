// The Linux dialog program's command line and folder: the argument, else a current directory
// with the images, else the program's own folder with them, else the remembered one; else ask.
#include "app/dialog_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fastboot/images.h"
#include "tests/support/as_nobody_posix.h"

namespace {

using std::filesystem::path;

// Checks how the dialog program gets from its command line to a folder it can work in. The first
// two tests need no disk: they feed argument lists to the parser, and the folder choice asks a set
// of paths instead of looking for images. The other two build real folders below the scratch
// directory and compare the complete messages about them, so a change of wording shows up here.
// Both clear their folder before they start as well as at the end, because a failed assertion can
// leave it behind.
TEST(DialogFolder, ArgumentThenImagesHereThenBesideTheProgramThenRememberedElseAsk) {
    const path current = "/home/user";
    const path program = "/usr/bin";
    const path remembered = "/home/user/tavik";
    const path stick = "/media/stick";
    // The paths need not exist, as withImages alone says which of them hold images.
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::set<path> withImages;
        std::optional<path> remembered;
        std::optional<path> folder;  // nullopt: ask
    } cases[] = {
        {"the one argument", {"/media/stick"}, {stick, current, program}, remembered, stick},
        {"a relative argument", {"folder"}, {"folder"}, std::nullopt, path("folder")},
        // As a file manager hands over the folder the user opened it with.
        {"the argument is the images' own folder",
         {"/media/stick/fastboot_images"},
         {stick, current},
         remembered,
         stick},
        {"the images' own folder, with a slash",
         {"/media/stick/fastboot_images/"},
         {stick},
         {},
         stick},
        {"the images' own folder, relative", {"fastboot_images"}, {"."}, {}, path(".")},
        {"an argument without images asks, wherever images are",
         {"/media/stick"},
         {current, program, remembered},
         remembered,
         std::nullopt},
        {"a folder of another name inside asks",
         {"/media/stick/sounds"},
         {stick},
         {},
         std::nullopt},
        {"no argument, images here", {}, {current, program, remembered}, remembered, current},
        {"no argument, images only beside the program",
         {},
         {program, remembered},
         remembered,
         program},
        {"from the menu, a folder remembered", {}, {remembered}, remembered, remembered},
        {"from the menu, the first time", {}, {}, std::nullopt, std::nullopt},
        {"from the menu, the remembered folder lost its images", {}, {}, remembered, std::nullopt},
        {"--choose-folder asks even where images are",
         {"--choose-folder"},
         {current, program, remembered},
         remembered,
         std::nullopt},
    };
    for (const auto& c : cases) {
        const app::DialogCommandLine commandLine = app::ParseDialogCommandLine(c.arguments);
        // The folder choice only means something for a command line that was understood; a failure
        // here ends the whole test, not just this case.
        ASSERT_EQ(commandLine.error, "") << c.what;
        // Paths are equal only when spelled alike, element by element, so the candidate must come
        // without leftovers. For "/media/stick/fastboot_images/" it has to be "/media/stick",
        // since "/media/stick/" would not be found in the set; for "fastboot_images" it has to be
        // ".".
        const auto folder = app::StartFolder(
            commandLine, current, program, c.remembered,
            [&c](const path& candidate) { return c.withImages.count(candidate) > 0; });
        EXPECT_EQ(folder, c.folder) << c.what;
    }
}

// Every field is compared in the failing cases too, so an error must not wipe what was read: "/a"
// "/b" reports the second folder and still holds "/a", and "--choose-folder" "/a" keeps both the
// flag and the folder. After "--" even "--help" is a folder.
TEST(DialogFolder, CommandLineAsADesktopProgramReadsIt) {
    const struct {
        std::vector<std::string> arguments;
        bool help, version, chooseFolder;
        std::optional<path> folder;
        std::string error;
    } cases[] = {
        {{"--help"}, true, false, false, std::nullopt, ""},
        {{"-h"}, true, false, false, std::nullopt, ""},
        {{"--version"}, false, true, false, std::nullopt, ""},
        {{"-v"}, false, true, false, std::nullopt, ""},
        {{"/media/stick", "--help"}, true, false, false, path("/media/stick"), ""},
        {{"--choose-folder"}, false, false, true, std::nullopt, ""},
        {{"--", "--help"}, false, false, false, path("--help"), ""},
        {{"-"}, false, false, false, path("-"), ""},
        {{"--bogus"}, false, false, false, std::nullopt, "unknown option '--bogus'"},
        {{"/a", "/b"}, false, false, false, path("/a"), "more than one folder given"},
        {{"--choose-folder", "/a"},
         false,
         false,
         true,
         path("/a"),
         "--choose-folder asks for the folder; give no FOLDER with it"},
    };
    for (const auto& c : cases) {
        const app::DialogCommandLine got = app::ParseDialogCommandLine(c.arguments);
        // Each case needs at least one argument, as front() of an empty list is undefined.
        const std::string what = c.arguments.front() + " ...";
        EXPECT_EQ(got.help, c.help) << what;
        EXPECT_EQ(got.version, c.version) << what;
        EXPECT_EQ(got.chooseFolder, c.chooseFolder) << what;
        EXPECT_EQ(got.folder, c.folder) << what;
        EXPECT_EQ(got.error, c.error) << what;
    }
    // With 0 as its last argument rfind looks at the very start only, so this tests a prefix: the
    // result is 0 or npos.
    EXPECT_EQ(std::string(app::kDialogUsage).rfind("Usage: tavik-recovery ", 0), 0u);
    EXPECT_NE(std::string(app::kDialogUsage).find("tavik-recovery-cli"), std::string::npos);
    // Only the major version is pinned; the rest may change without touching this test.
    EXPECT_EQ(std::string(app::kDialogVersion).rfind("tavik-recovery 1.", 0), 0u);
}

// A folder that holds the nine images, as files of one byte, and a manifest unless not asked.
void MakeImagesFolder(const path& folder, bool manifest = true) {
    // Makes the parents as well; a file stream creates no folders, so bl must be there before its
    // images are written.
    std::filesystem::create_directories(folder / "fastboot_images" / "bl");
    for (const char* image : fastboot::kAllImages) {
        // One byte is enough to count as an image, while none would be reported as empty.
        std::ofstream(folder / "fastboot_images" / fastboot::SlashedImageName(image)) << 'x';
    }
    // Digests that no image matches: the folder's check reads no image, a run's does.
    if (manifest) std::ofstream(folder / "fastboot_images" / "SHA256SUMS") << "not read here\n";
}

// Each folder below root has one kind of defect, or none, and the table pairs it with its exact
// message. The last checks change one of these folders, so they have to follow the loop.
TEST(DialogFolder, AFolderIsWorkedInOnlyWithAllNineImagesInPlace) {
    const path root = path(TAVIK_SCRATCH_DIR) / "dialog-folder";
    std::filesystem::remove_all(root);
    const auto images = [&](const char* name) { return root / name / "fastboot_images"; };
    MakeImagesFolder(root / "with");
    MakeImagesFolder(root / "unlisted");
    MakeImagesFolder(root / "no-manifest", false);
    std::filesystem::create_directories(root / "file");
    // A file of that name must be reported just like a folder that is not there.
    std::ofstream(root / "file" / "fastboot_images") << "not a folder";
    std::filesystem::create_directories(root / "without" / "sounds");
    // Here the folder exists but is bare, so the message has to list all nine images instead of
    // saying that there is no folder.
    std::filesystem::create_directories(images("empty-images"));
    MakeImagesFolder(root / "one-missing");
    std::filesystem::remove(images("one-missing") / "r58-kernel");
    MakeImagesFolder(root / "one-empty");
    // Opened with trunc and given nothing, the file stays in place with length zero: empty, not
    // missing.
    std::ofstream(images("one-empty") / "bl" / "bl1.bin", std::ios::trunc);
    MakeImagesFolder(root / "one-folder");
    std::filesystem::remove(images("one-folder") / "u-boot.bin");
    // The name exists, so a check for existence alone would accept it.
    std::filesystem::create_directory(images("one-folder") / "u-boot.bin");
    MakeImagesFolder(root / "one-pipe");
    std::filesystem::remove(images("one-pipe") / "r58-system.img");
    // Opening a pipe to read normally waits for a writer, and none ever comes here. A check that
    // opened it like a plain file would hang the test, so its type has to be looked at first.
    ASSERT_EQ(mkfifo((images("one-pipe") / "r58-system.img").c_str(), 0600), 0);
    MakeImagesFolder(root / "several");
    std::filesystem::remove(images("several") / "u-boot_recover_partition_ver.bin");
    // Two images with different defects: the message must name both, joined by "; ", and not stop
    // at the first.
    std::ofstream(images("several") / "r58-userdata.img", std::ios::trunc);

    // The expected texts are built from root, because the scratch directory differs from one build
    // to another.
    const auto lacks = [&](const char* name, const std::string& problems) {
        return "'" + (root / name).string() + "' does not hold all nine images: " + problems;
    };
    const auto noFolder = [&](const char* name) {
        return "'" + (root / name).string() + "' holds no fastboot_images/ folder";
    };
    const struct {
        const char* folder;
        std::string problem;  // empty: worked in
    } cases[] = {
        {"with", ""},
        {"no-manifest", ""},
        {"file", noFolder("file")},
        {"without", noFolder("without")},
        {"missing", noFolder("missing")},
        {"empty-images",
         lacks("empty-images",
               "fastboot_images/u-boot_recover_partition_ver.bin is missing; "
               "fastboot_images/bl/bl1.bin is missing; fastboot_images/bl/bl2.bin is missing; "
               "fastboot_images/bl/tzsw.bin is missing; fastboot_images/u-boot.bin is missing; "
               "fastboot_images/r58-kernel is missing; fastboot_images/r58-ramdisk.img is "
               "missing; fastboot_images/r58-system.img is missing; "
               "fastboot_images/r58-userdata.img is missing")},
        {"one-missing", lacks("one-missing", "fastboot_images/r58-kernel is missing")},
        {"one-empty", lacks("one-empty", "fastboot_images/bl/bl1.bin is empty")},
        {"one-folder",
         lacks("one-folder", "fastboot_images/u-boot.bin cannot be read: it is a folder")},
        {"one-pipe", lacks("one-pipe",
                           "fastboot_images/r58-system.img cannot be read: it is not a regular "
                           "file")},
        {"several", lacks("several",
                          "fastboot_images/u-boot_recover_partition_ver.bin is missing; "
                          "fastboot_images/r58-userdata.img is empty")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(app::FolderProblem(root / c.folder), c.problem);
        // The yes-or-no answer has to agree with the message: true exactly when there is no
        // problem to report.
        EXPECT_EQ(app::HoldsImages(root / c.folder), c.problem.empty());
        // The images' own folder speaks of the folder that holds it.
        if (std::filesystem::is_directory(images(c.folder)) && !c.problem.empty()) {
            // Given ".../one-empty/fastboot_images", the message must name ".../one-empty". Cases
            // without such a folder, and those without a problem, do not get here.
            EXPECT_EQ(app::NoImagesMessage(images(c.folder)), c.problem);
            EXPECT_EQ(app::WorkFolderFor(images(c.folder), &app::HoldsImages), std::nullopt);
        }
    }
    // The counterpart of the loop's refusals: with all images in place, the inner folder leads to
    // the one above it.
    EXPECT_EQ(app::WorkFolderFor(images("with"), &app::HoldsImages), root / "with");
    EXPECT_EQ(app::NoImagesMessage(root / "without"), noFolder("without"));

    // Without a manifest the images are taken, and said not to be verified, in a run's words.
    EXPECT_EQ(app::ImagesNote(root / "with"), "");
    EXPECT_EQ(app::ImagesNote(root / "no-manifest"),
              "The images are not verified: there is no fastboot_images/SHA256SUMS to check them "
              "against.");
    // What the chooser says: what to choose instead, and that notice for images that are there.
    EXPECT_EQ(app::RefusalText(root / "without"),
              noFolder("without") + ". Choose the folder that holds it.");
    // Images that are missing are "them", where a missing folder above was "it".
    EXPECT_EQ(app::RefusalText(root / "one-missing"),
              lacks("one-missing", "fastboot_images/r58-kernel is missing") +
                  ". Choose the folder that holds them.");
    // The folder was complete until here, as the table and the note above need it. Now it lacks an
    // image and the manifest, so both remarks must appear, each on its own line.
    std::filesystem::remove(images("no-manifest") / "r58-kernel");
    EXPECT_EQ(app::RefusalText(images("no-manifest")),
              lacks("no-manifest", "fastboot_images/r58-kernel is missing") +
                  ". Choose the folder that holds them.\nThe images are not verified: there is no "
                  "fastboot_images/SHA256SUMS to check them against.");
    std::filesystem::remove_all(root);
}

// FolderProblem(folder) as the user nobody sees it, from a child that gives up root.
std::string FolderProblemAsNobody(const path& folder) {
    int fds[2];
    // This text and "still root" below are no folder's problem, so the caller's comparison fails
    // and shows which step went wrong.
    if (pipe(fds) != 0) return "no pipe";
    // The child does the check under the other user and sends the text back through the pipe; the
    // test's own process keeps its rights for the clean-up.
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const std::string seen =
            testing_support::BecomeNobody() ? app::FolderProblem(folder) : "still root";
        (void)!write(fds[1], seen.data(), seen.size());
        // Leaves without the exit handlers or the output buffers copied from the parent, so the
        // child neither repeats buffered test output nor runs on into the remaining tests.
        _exit(0);
    }
    // The parent must close its own writing end, or the read below would never see the end of the
    // data and would wait for ever.
    close(fds[1]);
    std::string seen;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
    close(fds[0]);
    // Reaps the child only after the pipe is drained, so a long text cannot leave both sides
    // waiting for each other.
    waitpid(child, nullptr, 0);
    return seen;
}

TEST(DialogFolder, AnImageThatCannotBeReadIsNamedWithTheSystemsReason) {
    const path root = path(TAVIK_SCRATCH_DIR) / "dialog-folder-unreadable";
    std::filesystem::remove_all(root);
    MakeImagesFolder(root);
    // Replaces all permission bits with none, so even the file's owner is refused.
    std::filesystem::permissions(root / "fastboot_images" / "r58-ramdisk.img",
                                 std::filesystem::perms::none);
    const std::string expected = "'" + root.string() +
                                 "' does not hold all nine images: "
                                 "fastboot_images/r58-ramdisk.img cannot be read: Permission "
                                 "denied";
    // Permissions do not bind root: the check then runs as nobody.
    if (geteuid() != 0) {
        EXPECT_EQ(app::FolderProblem(root), expected);
    } else if (const std::string why = testing_support::WhyNobodyCannotReach(root); !why.empty()) {
        // GTEST_SKIP returns from the test, so the removal at the end would not be reached.
        std::filesystem::remove_all(root);
        GTEST_SKIP() << why;
    } else {
        EXPECT_EQ(FolderProblemAsNobody(root), expected);
    }
    // Works despite the unreadable image, because deleting a file needs rights on its folder, not
    // on the file.
    std::filesystem::remove_all(root);
}

}  // namespace
