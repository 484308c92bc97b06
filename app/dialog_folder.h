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

// True when folder holds the nine images (FolderProblem).
bool HoldsImages(const std::filesystem::path& folder);

// What keeps folder from being worked in, in one line without a full stop: that it holds no
// fastboot_images/ folder, or each of the nine images there that is missing, not a regular
// file, unreadable or empty, as a run names it; empty when nothing does. Reads no image, so it
// answers at once however large they are: a run still checks them against their manifest.
std::string FolderProblem(const std::filesystem::path& folder);

// A run's own notice (kNoManifest) when folder has no fastboot_images/SHA256SUMS to check the
// images against; else empty.
std::string ImagesNote(const std::filesystem::path& folder);

// The folder to work in for one the user gave: itself when it holds the images (holdsImages),
// the folder above when it is that fastboot_images/ itself; nullopt when neither.
std::optional<std::filesystem::path> WorkFolderFor(const std::filesystem::path& given,
                                                   const FolderTest& holdsImages);

// Why a folder the user gave gives none to work in, without a full stop: the FolderProblem of
// the folder above when it is fastboot_images/ itself, else its own.
std::string NoImagesMessage(const std::filesystem::path& given);

// What the folder chooser says of such a folder: NoImagesMessage, what to choose instead, and
// for images that are there, ImagesNote on a line of its own.
std::string RefusalText(const std::filesystem::path& given);

}  // namespace app
