// The Linux dialog program's command line and folder: the argument, else a current directory
// with the images, else the program's own folder with them, else the remembered one; else ask.
#include "app/dialog_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using std::filesystem::path;

TEST(DialogFolder, ArgumentThenImagesHereThenBesideTheProgramThenRememberedElseAsk) {
    const path current = "/home/user";
    const path program = "/usr/bin";
    const path remembered = "/home/user/tavik";
    const path stick = "/media/stick";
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
        ASSERT_EQ(commandLine.error, "") << c.what;
        const auto folder = app::StartFolder(
            commandLine, current, program, c.remembered,
            [&c](const path& candidate) { return c.withImages.count(candidate) > 0; });
        EXPECT_EQ(folder, c.folder) << c.what;
    }
}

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
        const std::string what = c.arguments.front() + " ...";
        EXPECT_EQ(got.help, c.help) << what;
        EXPECT_EQ(got.version, c.version) << what;
        EXPECT_EQ(got.chooseFolder, c.chooseFolder) << what;
        EXPECT_EQ(got.folder, c.folder) << what;
        EXPECT_EQ(got.error, c.error) << what;
    }
    EXPECT_EQ(std::string(app::kDialogUsage).rfind("Usage: tavik-recovery ", 0), 0u);
    EXPECT_NE(std::string(app::kDialogUsage).find("tavik-recovery-cli"), std::string::npos);
    EXPECT_EQ(std::string(app::kDialogVersion).rfind("tavik-recovery 1.", 0), 0u);
}

TEST(DialogFolder, ImagesMeanAFolderNamedFastbootImages) {
    const path root = path(TAVIK_SCRATCH_DIR) / "dialog-folder";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "with" / "fastboot_images");
    std::filesystem::create_directories(root / "file");
    std::ofstream(root / "file" / "fastboot_images") << "not a folder";
    std::filesystem::create_directories(root / "without" / "sounds");

    EXPECT_TRUE(app::HoldsImages(root / "with"));
    EXPECT_FALSE(app::HoldsImages(root / "file"));
    EXPECT_FALSE(app::HoldsImages(root / "without"));
    EXPECT_FALSE(app::HoldsImages(root / "missing"));
    EXPECT_EQ(app::NoImagesMessage(root / "without"),
              "'" + (root / "without").string() + "' holds no fastboot_images/ folder");
    std::filesystem::remove_all(root);
}

}  // namespace
