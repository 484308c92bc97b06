// The Linux dialog program's folder as the desktop sees it: remembered in the user's settings
// (~/.config/tavik-recovery/tavik-recovery.conf) and chosen with the desktop's folder chooser.
#pragma once

#include <filesystem>
#include <optional>

namespace app {

std::optional<std::filesystem::path> RememberedFolder();
void RememberFolder(const std::filesystem::path& folder);

// Asks with the desktop's folder chooser, starting in start, until the user chooses a folder
// that gives one to work in (WorkFolderFor) or gives up (nullopt). With startRefused, start is
// a folder the user gave that gives none, and a message says so first.
std::optional<std::filesystem::path> AskForFolder(const std::filesystem::path& start,
                                                  bool startRefused);

}  // namespace app
