// The folder the dialog program works in, chosen from its command line and where it is found.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

using FolderTest = std::function<bool(const std::filesystem::path&)>;

// The one argument when given; else current when it holds the images (holdsImages), so a start
// from a terminal in a user's folder works there; else programFolder, so a start from a file
// manager works in a portable folder. nullopt for more than one argument.
std::optional<std::filesystem::path> DialogFolder(const std::vector<std::string>& arguments,
                                                  const std::filesystem::path& current,
                                                  const std::filesystem::path& programFolder,
                                                  const FolderTest& holdsImages);

// True when folder holds fastboot_images/.
bool HoldsImages(const std::filesystem::path& folder);

}  // namespace app
