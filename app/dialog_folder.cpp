// The dialog program's command line and choice of folder.
#include "app/dialog_folder.h"

#include "version.h"

namespace app {

const char* const kDialogUsage =
    "Usage: tavik-recovery [--choose-folder] [FOLDER]\n"
    "Recovers a bricked Tavik QM handheld in fastboot mode: the Tavik QM Recovery Tool dialog.\n"
    "\n"
    "  FOLDER           the folder that holds fastboot_images/ (and fastboot/, sounds/),\n"
    "                   or that fastboot_images/ itself\n"
    "  --choose-folder  ask for the folder, even when one is remembered\n"
    "  -h, --help       show this help and leave\n"
    "  -v, --version    show the version and leave\n"
    "\n"
    "Without FOLDER it works in the current folder or the program's own when that holds\n"
    "fastboot_images/, else in the folder chosen last time, else it asks for one; a FOLDER\n"
    "without the images is refused in a window, and it asks.\n"
    "Each run's transcript is kept in $XDG_STATE_HOME/tavik-recovery/\n"
    "(~/.local/state/tavik-recovery/), and named below the log at the run's end.\n"
    "Without a desktop, use tavik-recovery-cli.\n";

const char* const kDialogVersion = "tavik-recovery " TAVIK_VERSION_TEXT "\n";

DialogCommandLine ParseDialogCommandLine(const std::vector<std::string>& arguments) {
    DialogCommandLine result;
    bool options = true;
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "-h" || argument == "--help")) {
            result.help = true;
        } else if (options && (argument == "-v" || argument == "--version")) {
            result.version = true;
        } else if (options && argument == "--choose-folder") {
            result.chooseFolder = true;
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            if (result.error.empty()) result.error = "unknown option '" + argument + "'";
        } else if (result.folder) {
            if (result.error.empty()) result.error = "more than one folder given";
        } else {
            result.folder = std::filesystem::path(argument);
        }
    }
    if (result.error.empty() && result.chooseFolder && result.folder) {
        result.error = "--choose-folder asks for the folder; give no FOLDER with it";
    }
    return result;
}

std::optional<std::filesystem::path> StartFolder(
    const DialogCommandLine& commandLine, const std::filesystem::path& current,
    const std::filesystem::path& programFolder,
    const std::optional<std::filesystem::path>& remembered, const FolderTest& holdsImages) {
    if (commandLine.folder) return WorkFolderFor(*commandLine.folder, holdsImages);
    if (commandLine.chooseFolder) return std::nullopt;
    if (holdsImages(current)) return current;
    if (!programFolder.empty() && holdsImages(programFolder)) return programFolder;
    if (remembered && holdsImages(*remembered)) return remembered;
    return std::nullopt;
}

bool HoldsImages(const std::filesystem::path& folder) {
    std::error_code ignored;
    return std::filesystem::is_directory(folder / "fastboot_images", ignored);
}

std::optional<std::filesystem::path> WorkFolderFor(const std::filesystem::path& given,
                                                   const FolderTest& holdsImages) {
    if (holdsImages(given)) return given;
    // "/media/stick/fastboot_images/" names it too.
    const std::filesystem::path named = given.has_filename() ? given : given.parent_path();
    const std::filesystem::path above = named.has_parent_path() ? named.parent_path() : ".";
    if (named.filename() == "fastboot_images" && holdsImages(above)) return above;
    return std::nullopt;
}

std::string NoImagesMessage(const std::filesystem::path& folder) {
    const std::u8string shown = folder.u8string();
    return "'" + std::string(shown.begin(), shown.end()) + "' holds no fastboot_images/ folder";
}

}  // namespace app
