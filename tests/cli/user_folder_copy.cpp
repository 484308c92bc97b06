// Copying and entering the user folder.
#include "tests/cli/user_folder_copy.h"

#include <fstream>
#include <sstream>

#include "platform/program_file.h"

namespace testing_support {
namespace {

// A test may leave a file read-only, which Windows will not remove as it is: every entry is
// made writable first, so that the next run starts afresh.
void RemoveScratch(const std::filesystem::path& root, std::error_code& error) {
    for (auto entry = std::filesystem::recursive_directory_iterator(root, error);
         !error && entry != std::filesystem::recursive_directory_iterator();
         entry.increment(error)) {
        std::error_code ignored;
        // Setting permissions follows links, so a link's target, perhaps outside root, would be
        // changed.
        if (entry->is_symlink(ignored)) continue;
        std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ignored);
    }
    // A failed walk, as when root does not exist yet, does not count: the caller learns only what
    // remove_all reports, and a missing root is no error there.
    error.clear();
    std::filesystem::remove_all(root, error);
}

}  // namespace

UserFolderCopy::UserFolderCopy(const std::string& name)
    : m_previous(std::filesystem::current_path()),
      m_root(std::filesystem::path(TAVIK_SCRATCH_DIR) / name) {
    std::error_code error;
    RemoveScratch(m_root, error);
    if (error) throw std::filesystem::filesystem_error("cannot remove", m_root, error);
    // The recursive copy makes m_root itself but not the folders above it.
    std::filesystem::create_directories(m_root.parent_path());
    std::filesystem::copy(TAVIK_USER_FOLDER, m_root, std::filesystem::copy_options::recursive);
    // Calls logged in the source folder would otherwise show up in CallLog; a missing log is no
    // error.
    std::filesystem::remove(m_root / "fastboot" / "calls.log");
    std::filesystem::remove_all(m_root / "fastboot" / "state");
    // Entered last: if an earlier step throws, no destructor runs to go back.
    std::filesystem::current_path(m_root);
}

UserFolderCopy::~UserFolderCopy() {
    // Left before the removal, since Windows will not remove a process's current directory.
    std::filesystem::current_path(m_previous);
    std::error_code ignored;
    RemoveScratch(m_root, ignored);
}

std::filesystem::path UserFolderCopy::Fastboot() const {
    return m_root / platform::ProgramFile("fastboot/fastboot");
}

void UserFolderCopy::Scenario(const std::string& text) const {
    std::ofstream(m_root / "fastboot" / "scenario.txt") << text;
}

void UserFolderCopy::ReplaceScenario(const std::string& text) const {
    const std::filesystem::path scenario = m_root / "fastboot" / "scenario.txt";
    const std::filesystem::path next = m_root / "fastboot" / "scenario.next";
    // The unnamed stream closes at the end of this statement, so the text is written out before
    // the rename.
    std::ofstream(next) << text;
    std::filesystem::rename(next, scenario);
}

std::string UserFolderCopy::CallLog() const {
    std::ifstream file(m_root / "fastboot" / "calls.log");
    std::ostringstream text;
    // With no log or an empty one nothing is inserted, and the result is an empty string.
    text << file.rdbuf();
    return text.str();
}

}  // namespace testing_support
