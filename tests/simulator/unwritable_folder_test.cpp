// A simulator folder that cannot be written: every call says what it could not write and
// answers as no device would, however the fault comes about.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "fastboot/fastboot_steps.h"
#include "tests/simulator/console_text.h"
#include "tests/simulator/simulator_folder.h"

namespace simulator_tests {
namespace {

namespace fs = std::filesystem;

enum class Fault {
    kReadOnlyFolder,  // the simulator's folder has lost its write permission
    kStateIsAFile,    // a file stands where the state folder belongs
};

class UnwritableFolder : public SimulatorTest,
                         public ::testing::WithParamInterface<std::tuple<Fault, const char*>> {
  protected:
    void TearDown() override {
        fs::permissions(Folder(), fs::perms::owner_all, fs::perm_options::add);
    }

    fs::path Folder() const { return m_folder.Root() / "fastboot"; }

    // Makes the fault; returns the name of what the simulator then cannot write.
    std::string MakeFault(Fault fault) const {
        if (fault == Fault::kStateIsAFile) {
            std::ofstream(Folder() / "state") << "not a folder\n";
            return "state";
        }
        fs::permissions(Folder(),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        if (!WritesLand()) return "calls.log";
        // Permission bits do not bind this user (root, or a Windows attribute that files
        // ignore): the folder is made unwritable the other real way, with a folder where
        // the call log goes and a file where the state goes.
        fs::permissions(Folder(), fs::perms::owner_write, fs::perm_options::add);
        fs::create_directory(Folder() / "calls.log");
        std::ofstream(Folder() / "state") << "not a folder\n";
        return "calls.log";
    }

  private:
    bool WritesLand() const {
        const fs::path probe = Folder() / "write-probe";
        const bool bLanded = std::ofstream(probe).is_open();
        std::error_code ignored;
        fs::remove(probe, ignored);
        return bLanded;
    }
};

TEST_P(UnwritableFolder, SaysWhatItCouldNotWriteAndShowsNoDevice) {
    const auto [fault, pszCommandLine] = GetParam();
    const std::string unwritable = MakeFault(fault);

    const std::string output = Lf(RunLine(pszCommandLine));
    // One line, the error alone: no listing, no transcript, no success word.
    EXPECT_EQ(output.rfind("fastboot: error: cannot write ", 0), 0u) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    const std::string named =
        std::string(1, static_cast<char>(fs::path::preferred_separator)) + unwritable + ": ";
    EXPECT_NE(output.find(named), std::string::npos) << "names no " << unwritable << ":\n"
                                                     << output;
    fastboot::ConsoleCommandRunner runner;
    EXPECT_NE(fastboot::FastbootSteps(runner).QueryDevices(), CString("SMDKEXYNOS-"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnwritableFolder,
    ::testing::Combine(
        ::testing::Values(Fault::kReadOnlyFolder, Fault::kStateIsAFile),
        ::testing::Values("fastboot\\fastboot devices",
                          "fastboot\\fastboot flash kernel .\\fastboot_images\\r58-kernel",
                          "fastboot\\fastboot erase fat", "fastboot\\fastboot reboot")),
    [](const auto& info) {
        const Fault fault = std::get<0>(info.param);
        const std::string line = std::get<1>(info.param);
        const std::size_t verb = line.find(' ') + 1;
        return std::string(fault == Fault::kReadOnlyFolder ? "ReadOnlyFolder_" : "StateIsAFile_") +
               line.substr(verb, line.find(' ', verb) - verb);
    });

}  // namespace
}  // namespace simulator_tests
