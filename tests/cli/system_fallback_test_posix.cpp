// On Linux a folder without fastboot/fastboot uses the fastboot found on PATH, for a run and
// for --check alike; the folder's own always comes first.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/setup_check.h"
#include "fastboot/command_runner.h"
#include "platform/program_file.h"

namespace {

namespace fs = std::filesystem;

// A stub fastboot that tells who it is and what it was asked.
void WriteStub(const fs::path& file, const std::string& who) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/sh\necho \"" << who << " $*\"\n";
    fs::permissions(file, fs::perms::owner_all);
}

// An empty working folder and a PATH of one folder, both undone at the end.
class FallbackFolder {
  public:
    explicit FallbackFolder(const std::string& name)
        : m_previous(fs::current_path()), m_root(fs::path(TAVIK_SCRATCH_DIR) / name) {
        const char* path = getenv("PATH");
        m_path = path ? path : "";
        fs::remove_all(m_root);
        fs::create_directories(m_root / "work");
        fs::create_directories(m_root / "bin");
        fs::current_path(m_root / "work");
        setenv("PATH", (m_root / "bin").c_str(), 1);
    }
    ~FallbackFolder() {
        setenv("PATH", m_path.c_str(), 1);
        fs::current_path(m_previous);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    fs::path Bin() const { return m_root / "bin"; }

  private:
    fs::path m_previous;
    fs::path m_root;
    std::string m_path;
};

struct FallbackCase {
    const char* name;
    bool folderHasOne;
    bool pathHasOne;
    const char* output;   // what "fastboot\fastboot devices" prints
    bool namesSystemOne;  // --check names the system's fastboot
    bool checkFindsItMissing;
};

class SystemFastbootTest : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(SystemFastbootTest, RunAndCheckAgreeOnWhichFastbootStarts) {
    const FallbackCase& c = GetParam();
    FallbackFolder folder(std::string("fallback-") + c.name);
    if (c.folderHasOne) WriteStub("fastboot/fastboot", "folder");
    if (c.pathHasOne) WriteStub(folder.Bin() / "fastboot", "system");

    EXPECT_EQ(fastboot::RunCommand(fastboot::Command::Devices()).str(), c.output);

    const std::string systemFile = (folder.Bin() / "fastboot").string();
    EXPECT_EQ(cli::FastbootInUse(), c.namesSystemOne
                                        ? "Using the system's fastboot, " + systemFile +
                                              ": the folder has no fastboot/fastboot."
                                        : "");
    const std::string missing = "fastboot cannot be started: fastboot/fastboot is missing";
    const std::vector<std::string> problems = cli::CheckSetup();
    EXPECT_EQ(std::find(problems.begin(), problems.end(), missing) != problems.end(),
              c.checkFindsItMissing);
    for (const std::string& problem : problems) {
        EXPECT_EQ(problem.find("fastboot cannot be started: " + systemFile), std::string::npos)
            << problem;
    }
    // A failed step's line names the program that ran it.
    EXPECT_EQ(
        fastboot::LineAsRun(fastboot::Command::Step(fastboot::RunStep(6), ".\\fastboot_images\\")),
        (c.namesSystemOne ? systemFile : std::string("fastboot/fastboot")) +
            " flash kernel ./fastboot_images/r58-kernel");
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SystemFastbootTest,
    ::testing::Values(FallbackCase{"system-only", false, true, "system devices\n", true, false},
                      FallbackCase{"folder-first", true, true, "folder devices\n", false, false},
                      FallbackCase{"folder-only", true, false, "folder devices\n", false, false},
                      FallbackCase{"neither", false, false, "", false, true}),
    [](const ::testing::TestParamInfo<FallbackCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (ch == '-') ch = '_';
        }
        return name;
    });

// A broken fastboot in the folder is reported, not passed over for the system's.
TEST(SystemFastbootTest, BrokenFolderFastbootIsNotReplaced) {
    FallbackFolder folder("fallback-broken");
    fs::create_directories("fastboot/fastboot");
    WriteStub(folder.Bin() / "fastboot", "system");
    EXPECT_EQ(cli::FastbootInUse(), "");
    EXPECT_EQ(fastboot::RunCommand(fastboot::Command::Devices()).str(), "");
    const std::vector<std::string> problems = cli::CheckSetup();
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems.front(),
              "fastboot cannot be started: fastboot/fastboot is a folder, not a program");
}

// Only a program is taken from PATH: a folder or a plain file of that name is passed over.
TEST(SystemFastbootTest, PathEntriesThatCannotRunArePassedOver) {
    FallbackFolder folder("fallback-path-order");
    fs::create_directories(folder.Bin() / "a" / "fastboot");
    fs::create_directories(folder.Bin() / "b");
    std::ofstream(folder.Bin() / "b" / "fastboot") << "#!/bin/sh\necho plain\n";
    WriteStub(folder.Bin() / "c" / "fastboot", "third");
    setenv("PATH",
           ("::" + (folder.Bin() / "a").string() + ":" + (folder.Bin() / "b").string() + ":" +
            (folder.Bin() / "c").string())
               .c_str(),
           1);
    EXPECT_EQ(fastboot::RunCommand(fastboot::Command::Devices()).str(), "third devices\n");
}

struct RelativeEntryCase {
    const char* name;
    const char* path;     // PATH, with BIN for the absolute folder of the system's fastboot
    const char* planted;  // a fastboot of the working folder's, relative to it
    const char* output;   // what "fastboot\fastboot devices" prints
    friend void PrintTo(const RelativeEntryCase& c, std::ostream* os) { *os << c.name; }
};

class RelativePathEntryTest : public ::testing::TestWithParam<RelativeEntryCase> {};

// ".", "bin" and the like name folders relative to wherever the tool works, which is the folder
// the user fills: a file there is never "the system's fastboot".
TEST_P(RelativePathEntryTest, OnlyAbsoluteFoldersOfPathAreSearched) {
    const RelativeEntryCase& c = GetParam();
    FallbackFolder folder(std::string("fallback-relative-") + c.name);
    WriteStub(c.planted, "planted");
    WriteStub(folder.Bin() / "fastboot", "system");
    std::string path = c.path;
    const std::size_t bin = path.find("BIN");
    if (bin != std::string::npos) path.replace(bin, 3, folder.Bin().string());
    setenv("PATH", path.c_str(), 1);

    EXPECT_EQ(fastboot::RunCommand(fastboot::Command::Devices()).str(), c.output);
    if (bin != std::string::npos) {
        EXPECT_EQ(cli::FastbootInUse(), "Using the system's fastboot, " +
                                            (folder.Bin() / "fastboot").string() +
                                            ": the folder has no fastboot/fastboot.");
    } else {
        EXPECT_EQ(cli::FastbootInUse(), "");
        const std::vector<std::string> problems = cli::CheckSetup();
        ASSERT_FALSE(problems.empty());
        EXPECT_EQ(problems.front(), "fastboot cannot be started: fastboot/fastboot is missing");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, RelativePathEntryTest,
    ::testing::Values(RelativeEntryCase{"dot_first", ".:BIN", "./fastboot", "system devices\n"},
                      RelativeEntryCase{"dot_slash", "./:BIN", "./fastboot", "system devices\n"},
                      RelativeEntryCase{"relative_folder", "bin:BIN", "bin/fastboot",
                                        "system devices\n"},
                      RelativeEntryCase{"parent_folder", "../work/tools:BIN", "tools/fastboot",
                                        "system devices\n"},
                      RelativeEntryCase{"dot_alone", ".", "./fastboot", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Without PATH the system's default path is searched, as the shell and execvp do; /bin/echo
// stands in for fastboot there.
TEST(SystemFastbootTest, WithoutPathTheDefaultPathIsSearched) {
    FallbackFolder folder("fallback-unset");
    unsetenv("PATH");
    EXPECT_EQ(fastboot::RunCommand(fastboot::Command("fastboot\\echo", {"found"})).str(),
              "found\n");
    EXPECT_EQ(platform::ProgramToRun("fastboot/echo"), "/bin/echo");
}

}  // namespace
