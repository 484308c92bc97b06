// The Linux dialog program's command line and the folder it works in, chosen from the command
// line, where it is started, where it lies and what it remembers.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct DialogCommandLine {
    bool help = false;
    bool version = false;
    bool chooseFolder = false;  // ask even when a folder is remembered
    std::optional<std::filesystem::path> folder;
    std::string error;  // one line; empty when the command line is good
};

// The arguments after the program's name, as the toolkit leaves them. "--" ends the options.
DialogCommandLine ParseDialogCommandLine(const std::vector<std::string>& arguments);

// What --help and --version print.
extern const char* const kDialogUsage;
extern const char* const kDialogVersion;

using FolderTest = std::function<bool(const std::filesystem::path&)>;

// The folder to work in without asking: the one the argument gives (WorkFolderFor); else
// current when it holds the images (holdsImages), so a start from a terminal in a user's folder
// works there; else programFolder when it does, so a portable folder works from a file manager;
// else the remembered folder when it still does. nullopt: the user is to be asked (always with
// --choose-folder, and for an argument that gives no folder to work in).
std::optional<std::filesystem::path> StartFolder(
    const DialogCommandLine& commandLine, const std::filesystem::path& current,
    const std::filesystem::path& programFolder,
    const std::optional<std::filesystem::path>& remembered, const FolderTest& holdsImages);

// True when folder holds fastboot_images/.
bool HoldsImages(const std::filesystem::path& folder);

// The folder to work in for one the user gave: itself when it holds the images (holdsImages),
// the folder above when it is that fastboot_images/ itself; nullopt when neither.
std::optional<std::filesystem::path> WorkFolderFor(const std::filesystem::path& given,
                                                   const FolderTest& holdsImages);

// Why folder is no folder to work in, without a full stop.
std::string NoImagesMessage(const std::filesystem::path& folder);

}  // namespace app
