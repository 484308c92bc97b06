// The Linux dialog program's folder: the argument, else a current directory with the images,
// else the program's own folder.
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

TEST(DialogFolder, ArgumentThenImagesInTheCurrentDirectoryThenTheProgramsFolder) {
    const path current = "/home/user/work";
    const path program = "/opt/tavik";
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::set<path> withImages;
        std::optional<path> folder;
    } cases[] = {
        {"the one argument", {"/media/stick"}, {current, program}, path("/media/stick")},
        {"a relative argument", {"folder"}, {}, path("folder")},
        {"no argument, images here", {}, {current, program}, current},
        {"no argument, images only beside the program", {}, {program}, program},
        {"no argument, no images anywhere", {}, {}, program},
        {"two arguments", {"/a", "/b"}, {current}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto folder = app::DialogFolder(
            c.arguments, current, program,
            [&c](const path& candidate) { return c.withImages.count(candidate) > 0; });
        EXPECT_EQ(folder, c.folder) << c.what;
    }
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
    std::filesystem::remove_all(root);
}

}  // namespace
