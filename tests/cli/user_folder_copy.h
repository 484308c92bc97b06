// A private copy of the build's user folder, entered as the current directory for a test.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

class UserFolderCopy {
  public:
    explicit UserFolderCopy(const std::string& name);
    ~UserFolderCopy();
    UserFolderCopy(const UserFolderCopy&) = delete;
    UserFolderCopy& operator=(const UserFolderCopy&) = delete;

    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path Fastboot() const;
    // Writes the simulator's scenario file.
    void Scenario(const std::string& text) const;
    // Puts text in its place at one go, while the simulator may be reading it: a call sees
    // the old scenario or the new one, whole.
    void ReplaceScenario(const std::string& text) const;
    std::string CallLog() const;

  private:
    std::filesystem::path m_previous;
    std::filesystem::path m_root;
};

}  // namespace testing_support
