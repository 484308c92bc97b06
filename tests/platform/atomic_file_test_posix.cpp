// A file replaced in one step: the whole text with its mode, through a rename, nothing left
// beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/atomic_file_posix.h"
#include "tests/platform/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using testing_support::ScratchFolder;

std::string Text(std::istream& in) {
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// umask is the process's: each case runs in a process of its own, and this one puts it back.
class UmaskOf {
  public:
    explicit UmaskOf(mode_t mask) : m_previous(umask(mask)) {}
    ~UmaskOf() { umask(m_previous); }

  private:
    mode_t m_previous;
};

TEST(ReplaceFileTest, AReaderOfTheOldFileKeepsItAndTheNewOneIsWholeWithItsMode) {
    ScratchFolder folder("replace-file");
    const fs::path file = folder.Path() / "rule";
    std::ofstream(file) << "old\n";
    std::ifstream reader(file);
    const UmaskOf strict(0077);
    EXPECT_EQ(platform::ReplaceFile(file, "new text\n", 0644), "");
    EXPECT_EQ(Text(reader), "old\n");
    std::ifstream replaced(file);
    EXPECT_EQ(Text(replaced), "new text\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"rule"});
}

TEST(ReplaceFileTest, AFolderThatIsNotThereIsToldInTheSystemsWords) {
    ScratchFolder folder("replace-file-missing");
    EXPECT_EQ(platform::ReplaceFile(folder.Path() / "gone" / "rule", "text", 0644),
              "No such file or directory");
    EXPECT_TRUE(Names(folder.Path()).empty());
}

}  // namespace
