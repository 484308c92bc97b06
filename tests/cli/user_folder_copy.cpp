// Copying and entering the user folder.
#include "tests/cli/user_folder_copy.h"

#include <fstream>
#include <sstream>

#include "platform/program_file.h"

namespace testing_support {

UserFolderCopy::UserFolderCopy(const std::string& name)
    : m_previous(std::filesystem::current_path()),
      m_root(std::filesystem::path(TAVIK_SCRATCH_DIR) / name) {
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root.parent_path());
    std::filesystem::copy(TAVIK_USER_FOLDER, m_root, std::filesystem::copy_options::recursive);
    std::filesystem::remove(m_root / "fastboot" / "calls.log");
    std::filesystem::remove_all(m_root / "fastboot" / "state");
    std::filesystem::current_path(m_root);
}

UserFolderCopy::~UserFolderCopy() {
    std::filesystem::current_path(m_previous);
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

std::filesystem::path UserFolderCopy::Fastboot() const {
    return m_root / platform::ProgramFile("fastboot/fastboot");
}

void UserFolderCopy::Scenario(const std::string& text) const {
    std::ofstream(m_root / "fastboot" / "scenario.txt") << text;
}

std::string UserFolderCopy::CallLog() const {
    std::ifstream file(m_root / "fastboot" / "calls.log");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace testing_support
