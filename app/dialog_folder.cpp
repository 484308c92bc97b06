// The dialog program's choice of folder.
#include "app/dialog_folder.h"

namespace app {

std::optional<std::filesystem::path> DialogFolder(const std::vector<std::string>& arguments,
                                                  const std::filesystem::path& current,
                                                  const std::filesystem::path& programFolder,
                                                  const FolderTest& holdsImages) {
    if (arguments.size() > 1) return std::nullopt;
    if (arguments.size() == 1) return std::filesystem::path(arguments.front());
    return holdsImages(current) ? current : programFolder;
}

bool HoldsImages(const std::filesystem::path& folder) {
    std::error_code ignored;
    return std::filesystem::is_directory(folder / "fastboot_images", ignored);
}

}  // namespace app
