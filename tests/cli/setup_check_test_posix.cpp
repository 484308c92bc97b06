// --check on fastboot files that cannot be started on Linux, and on ones that can.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/setup_check.h"
#include "tests/cli/user_folder_copy.h"

namespace {

using testing_support::UserFolderCopy;

// Puts one prepared file at a time in place of the folder's fastboot and compares the complaints
// of cli::CheckSetup() with the expected ones. A case gives the file's bytes, whether it may be
// executed and the endings of the messages, to which the test body adds their common start. The
// images stay as the copy has them, so a case without problems expects a wholly empty list.
struct FastbootCase {
    const char* name;
    std::string content;  // what fastboot/fastboot holds
    bool executable;
    std::vector<std::string>
        problems;  // each after "fastboot cannot be started: fastboot/fastboot "
};

// An ELF header like the build's own, but for the ARM machine (number 40).
std::string ArmElf() {
    // Starting from the running test's own header leaves the other fields as this system expects
    // them, so the machine alone is wrong. 64 bytes is the length of a 64-bit ELF header.
    std::ifstream own("/proc/self/exe", std::ios::binary);
    std::string head(64, '\0');
    own.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Bytes 18 and 19 hold the machine, low byte first here: 40 + 0 * 256 = 40.
    head[18] = 40;
    head[19] = 0;
    return head;
}

class SetupCheckFastbootTest : public ::testing::TestWithParam<FastbootCase> {};

TEST_P(SetupCheckFastbootTest, NamesWhatKeepsItFromStarting) {
    const FastbootCase& c = GetParam();
    UserFolderCopy folder(std::string("check-fastboot-") + c.name);
    std::filesystem::remove(folder.Fastboot());
    std::ofstream(folder.Fastboot(), std::ios::binary) << c.content;
    // Set after the write, since a file with mere read permission could not be opened for writing.
    // The old mode is replaced, leaving the owner rwx or r alone.
    std::filesystem::permissions(folder.Fastboot(), c.executable
                                                        ? std::filesystem::perms::owner_all
                                                        : std::filesystem::perms::owner_read);
    std::vector<std::string> expected;
    for (const std::string& problem : c.problems) {
        expected.push_back("fastboot cannot be started: fastboot/fastboot " + problem);
    }
    EXPECT_EQ(cli::CheckSetup(), expected);
}

// The second script has a space after #! and an argument after the interpreter; neither may be
// taken for part of the program's name. A bare #! gets the same message as an interpreter that
// does not exist.
INSTANTIATE_TEST_SUITE_P(
    Files, SetupCheckFastbootTest,
    ::testing::Values(
        FastbootCase{"script", "#!/bin/sh\nexit 0\n", true, {}},
        FastbootCase{"script-with-argument", "#! /bin/sh -e\nexit 0\n", true, {}},
        FastbootCase{"text",
                     "echo fastboot\n",
                     true,
                     {"is neither a program nor a script (no ELF header, no #! line)"}},
        FastbootCase{
            "empty", "", true, {"is neither a program nor a script (no ELF header, no #! line)"}},
        FastbootCase{"missing-interpreter",
                     "#!/no/such/shell\n",
                     true,
                     {"is a script whose #! line names no program that can be started"}},
        FastbootCase{"bare-hash-bang",
                     "#!\n",
                     true,
                     {"is a script whose #! line names no program that can be started"}},
        FastbootCase{"not-executable",
                     "#!/bin/sh\nexit 0\n",
                     false,
                     {"may not be executed (no x permission)"}},
        FastbootCase{
            "other-machine", ArmElf(), true, {"is a program for another kind of computer"}}),
    [](const ::testing::TestParamInfo<FastbootCase>& info) {
        // GoogleTest accepts letters, digits and underscores here, so "bare-hash-bang" becomes
        // "bare_hash_bang".
        std::string name = info.param.name;
        for (char& ch : name) {
            if (ch == '-') ch = '_';
        }
        return name;
    });

}  // namespace
