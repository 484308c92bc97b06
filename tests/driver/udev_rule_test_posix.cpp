// The udev rule: which devices it opens to the user at the seat, and its install into a scratch
// root with the programs it would run recorded, never run.
#include <fcntl.h>
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/udev_rule_posix.h"
#include "tests/support/as_nobody_posix.h"
#include "tests/support/deadline.h"
#include "tests/support/file_text.h"

namespace {

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;
using testing_support::FileText;

void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// --- the rule's text ---------------------------------------------------------------------------

using Properties = std::map<std::string, std::string>;

struct Assignment {
    std::string key, op, value;
};

// The KEY op "value" items of one rule line, split at the commas between them. No std::regex:
// GCC 12 warns inside <regex> under the address sanitizer.
std::vector<Assignment> Items(const std::string& line) {
    std::vector<Assignment> items;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t quote = line.find('"', at);
        const std::size_t close = line.find('"', quote + 1);
        if (quote == std::string::npos || close == std::string::npos) break;
        std::string head = line.substr(at, quote - at);
        head.erase(0, head.find_first_not_of(" ,"));
        head.erase(head.find_last_not_of(' ') + 1);
        const std::size_t op = head.find_first_of("=!+");
        items.push_back(
            {head.substr(0, op), head.substr(op), line.substr(quote + 1, close - quote - 1)});
        at = close + 1;
    }
    return items;
}

// The tags the rule's lines add to a device with these properties, the way udev matches: every
// KEY=="glob" and KEY!="glob" of a line must hold for its assignments to apply.
std::vector<std::string> TagsFor(const Properties& device) {
    std::vector<std::string> tags;
    std::istringstream lines{std::string(driver::UdevRuleText())};
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        bool matches = true;
        std::vector<std::string> added;
        for (const Assignment& item : Items(line)) {
            if (item.op == "==" || item.op == "!=") {
                const auto found = device.find(item.key);
                const std::string actual = found == device.end() ? "" : found->second;
                const bool equal = fnmatch(item.value.c_str(), actual.c_str(), 0) == 0;
                matches = matches && (item.op == "==") == equal;
            } else if (item.key == "TAG") {
                EXPECT_EQ(item.op, "+=") << "a tag set with = would drop the others' tags";
                added.push_back(item.value);
            }
        }
        if (matches) tags.insert(tags.end(), added.begin(), added.end());
    }
    return tags;
}

Properties UsbDevice(const std::string& interfaces) {
    return {{"SUBSYSTEM", "usb"},
            {"ENV{DEVTYPE}", "usb_device"},
            {"ENV{ID_USB_INTERFACES}", interfaces}};
}

struct DeviceCase {
    const char* name;
    Properties device;
    bool opened;
};

class UdevRuleTextTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(UdevRuleTextTest, TagsForTheSeatExactlyTheDevicesWithAFastbootInterface) {
    const std::vector<std::string> tags = TagsFor(GetParam().device);
    EXPECT_EQ(tags,
              GetParam().opened ? std::vector<std::string>{"uaccess"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Devices, UdevRuleTextTest,
    ::testing::Values(DeviceCase{"fastboot_alone", UsbDevice(":ff4203:"), true},
                      DeviceCase{"fastboot_beside_storage", UsbDevice(":080650:ff4203:"), true},
                      DeviceCase{"adb_interface", UsbDevice(":ff4201:"), false},
                      DeviceCase{"other_vendor_class", UsbDevice(":ff4200:"), false},
                      DeviceCase{"storage", UsbDevice(":080650:"), false},
                      DeviceCase{"no_interfaces_known", UsbDevice(""), false},
                      DeviceCase{"the_interface_not_the_device",
                                 {{"SUBSYSTEM", "usb"},
                                  {"ENV{DEVTYPE}", "usb_interface"},
                                  {"ENV{ID_USB_INTERFACES}", ":ff4203:"}},
                                 false},
                      DeviceCase{"another_subsystem",
                                 {{"SUBSYSTEM", "tty"},
                                  {"ENV{DEVTYPE}", "usb_device"},
                                  {"ENV{ID_USB_INTERFACES}", ":ff4203:"}},
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UdevRuleFileTest, ComesBeforeTheSeatRulesAndGrantsThroughTheSeatOnly) {
    EXPECT_LT(std::string(driver::UdevRuleName()), "73-seat-late.rules")
        << "the uaccess tag must be set before the seat's rules turn it into access";
    EXPECT_EQ(fs::path(std::string(driver::UdevRuleName())).extension(), ".rules");
    const std::string text(driver::UdevRuleText());
    EXPECT_NE(text.find("TAG+=\"uaccess\""), std::string::npos);
    for (const char* wide : {"MODE=", "GROUP=", "OWNER="}) {
        EXPECT_EQ(text.find(wide), std::string::npos) << wide << " would reach beyond the seat";
    }
    EXPECT_EQ(text.back(), '\n');
}

TEST(UdevRuleFileTest, TheCompiledTextIsTheAssetsFile) {
    EXPECT_EQ(driver::UdevRuleText(),
              FileText(fs::path(TAVIK_ASSETS_UDEV) / std::string(driver::UdevRuleName())));
}

// --- the install -------------------------------------------------------------------------------

class UdevInstallTest : public ::testing::Test {
  protected:
    UdevInstallTest() {
        fs::remove_all(m_root);
        fs::create_directories(m_root / "etc/udev/rules.d");
    }
    ~UdevInstallTest() override {
        std::error_code ignored;
        fs::permissions(m_root / "etc/udev/rules.d", fs::perms::owner_all, ignored);
        fs::remove_all(m_root, ignored);
    }

    // The machine as a scratch root; every program is recorded and answers nStatus.
    driver::UdevSystem System(bool bAsRoot, int nStatus = 0) {
        return driver::UdevSystem{m_root, bAsRoot, "/opt/tavik/tavik-recovery-cli",
                                  [this, nStatus](const Argv& argv) {
                                      ran.push_back(argv);
                                      return nStatus;
                                  },
                                  [this](const Argv& argv) {
                                      started.push_back(argv);
                                      return true;
                                  }};
    }
    fs::path EtcRule() const {
        return m_root / "etc/udev/rules.d" / std::string(driver::UdevRuleName());
    }

    // Cases run as processes of their own, side by side: each has a root of its own.
    const fs::path m_root = fs::path(TAVIK_SCRATCH_DIR) / ("udev-root-" + std::to_string(getpid()));
    std::vector<Argv> ran;
    std::vector<Argv> started;
    std::ostringstream out;
};

const std::vector<Argv> kReload = {
    {"udevadm", "control", "--reload-rules"},
    {"udevadm", "trigger", "--subsystem-match=usb", "--action=change"}};
const Argv kThroughPkexec = {"pkexec", "/opt/tavik/tavik-recovery-cli", "--install-udev-rule"};

TEST_F(UdevInstallTest, RootWritesTheRuleForEveryoneToReadThenReloadsUdev) {
    EXPECT_EQ(driver::InstallUdevRule(System(true), out), driver::kUdevRuleInstalled);
    EXPECT_EQ(FileText(EtcRule()), driver::UdevRuleText());
    EXPECT_EQ(fs::status(EtcRule()).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                       fs::perms::group_read |
                                                       fs::perms::others_read);
    EXPECT_EQ(ran, kReload);
    EXPECT_NE(out.str().find("Installed " + EtcRule().string()), std::string::npos) << out.str();
    EXPECT_EQ(
        std::distance(fs::directory_iterator(EtcRule().parent_path()), fs::directory_iterator()), 1)
        << "no part file left behind";
}

TEST_F(UdevInstallTest, AnOlderRuleOfTheSameNameIsReplaced) {
    WriteText(EtcRule(), "# an earlier version\n");
    EXPECT_EQ(driver::InstallUdevRule(System(true), out), driver::kUdevRuleInstalled);
    EXPECT_EQ(FileText(EtcRule()), driver::UdevRuleText());
    EXPECT_EQ(ran, kReload);
}

TEST_F(UdevInstallTest, AFailedReloadIsReportedAsNotDone) {
    EXPECT_EQ(driver::InstallUdevRule(System(true, 1), out), driver::kUdevRuleNotInstalled);
    EXPECT_EQ(FileText(EtcRule()), driver::UdevRuleText()) << "the rule itself stays";
    EXPECT_NE(out.str().find("udev could not be reloaded"), std::string::npos) << out.str();
}

struct InPlaceCase {
    const char* name;
    const char* folder;
    bool bAsRoot;
};

class UdevRuleInPlaceTest : public UdevInstallTest,
                            public ::testing::WithParamInterface<InPlaceCase> {};

TEST_P(UdevRuleInPlaceTest, NothingIsWrittenRunOrStarted) {
    const fs::path file = m_root / GetParam().folder / std::string(driver::UdevRuleName());
    WriteText(file, std::string(driver::UdevRuleText()));
    EXPECT_TRUE(driver::UdevRuleInPlace(m_root));
    EXPECT_EQ(driver::InstallUdevRule(System(GetParam().bAsRoot), out),
              driver::kUdevRuleAlreadyInPlace);
    driver::LaunchUdevRuleInstall(System(GetParam().bAsRoot));
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(started.empty());
    EXPECT_NE(out.str().find(file.string()), std::string::npos) << out.str();
    if (file != EtcRule()) {
        EXPECT_FALSE(fs::exists(EtcRule()));
    }
}

INSTANTIATE_TEST_SUITE_P(Places, UdevRuleInPlaceTest,
                         ::testing::Values(InPlaceCase{"etc_as_root", "etc/udev/rules.d", true},
                                           InPlaceCase{"etc_as_user", "etc/udev/rules.d", false},
                                           InPlaceCase{"package_lib", "lib/udev/rules.d", false},
                                           InPlaceCase{"package_usr_lib", "usr/lib/udev/rules.d",
                                                       true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UdevInstallTest, ARuleWithOtherTextIsNotInPlace) {
    WriteText(m_root / "lib/udev/rules.d" / std::string(driver::UdevRuleName()),
              "SUBSYSTEM==\"usb\", TAG+=\"uaccess\"\n");
    EXPECT_FALSE(driver::UdevRuleInPlace(m_root));
}

// A read-only folder stops only those without root's override, so the install runs as nobody.
TEST_F(UdevInstallTest, AReadOnlyRulesFolderFailsWithoutReloading) {
    fs::permissions(m_root / "etc/udev/rules.d",
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Else nobody would be stopped on the way, by another folder than the one under test.
    if (geteuid() == 0) {
        const std::string why = testing_support::WhyNobodyCannotReach(m_root / "etc/udev/rules.d");
        if (!why.empty()) GTEST_SKIP() << why;
    }
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        if (geteuid() == 0 && !testing_support::BecomeNobody()) _exit(99);
        const int status = driver::InstallUdevRule(System(true), out);
        const std::string report = out.str() + (ran.empty() ? "" : "RAN");
        if (write(pipeEnds[1], report.data(), report.size()) < 0) _exit(98);
        _exit(status);
    }
    close(pipeEnds[1]);
    std::string report;
    char buffer[512];
    const testing_support::Deadline deadline;
    pollfd ready{pipeEnds[0], POLLIN, 0};
    for (ssize_t n = 1; n > 0 && poll(&ready, 1, deadline.Milliseconds()) == 1;) {
        if ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) report.append(buffer, n);
    }
    close(pipeEnds[0]);
    if (deadline.Passed()) kill(child, SIGKILL);
    ASSERT_FALSE(deadline.Passed()) << "waited 60 s for the install as nobody to end";
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), driver::kUdevRuleNotInstalled) << report;
    EXPECT_NE(report.find("was not installed: " + EtcRule().string() + ": Permission denied"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("RAN"), std::string::npos) << "udev was reloaded for nothing";
    EXPECT_FALSE(fs::exists(EtcRule()));
}

struct PkexecCase {
    const char* name;
    int nPkexecStatus;  // what pkexec ended with; -1: it could not be started
    int nExpected;
    const char* said;  // in our own words; nullptr where the program run as root speaks
};

class UdevPkexecTest : public UdevInstallTest, public ::testing::WithParamInterface<PkexecCase> {};

TEST_P(UdevPkexecTest, AUserGoesThroughPkexecAndLearnsItsOutcome) {
    const PkexecCase& c = GetParam();
    EXPECT_EQ(driver::InstallUdevRule(System(false, c.nPkexecStatus), out), c.nExpected);
    EXPECT_EQ(ran, std::vector<Argv>{kThroughPkexec});
    EXPECT_FALSE(fs::exists(EtcRule())) << "the user's own process writes nothing";
    if (c.said) {
        EXPECT_NE(out.str().find(c.said), std::string::npos) << out.str();
    } else {
        EXPECT_EQ(out.str(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, UdevPkexecTest,
    ::testing::Values(
        PkexecCase{"installed", 0, driver::kUdevRuleInstalled, nullptr},
        PkexecCase{"in_place", 5, driver::kUdevRuleAlreadyInPlace, nullptr},
        PkexecCase{"failed_as_root", 1, driver::kUdevRuleNotInstalled, nullptr},
        PkexecCase{"dismissed", 126, driver::kUdevRuleNotInstalled, "permission was not given"},
        PkexecCase{"refused", 127, driver::kUdevRuleNotInstalled, "permission was not given"},
        PkexecCase{"no_pkexec", -1, driver::kUdevRuleNotInstalled, "could not be started"},
        PkexecCase{"killed", 128 + 9, driver::kUdevRuleNotInstalled, "status 137"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UdevInstallTest, InstallDriverStartsTheInstallAndWaitsForNothing) {
    driver::LaunchUdevRuleInstall(System(false));
    driver::LaunchUdevRuleInstall(System(true));
    EXPECT_EQ(started,
              (std::vector<Argv>{kThroughPkexec,
                                 {"/opt/tavik/tavik-recovery-cli", "--install-udev-rule"}}));
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(fs::exists(EtcRule()));
}

// The machine's own ways to run programs, with harmless programs.
TEST(MachineUdevSystemTest, RunsToTheEndButStartsWithoutWaiting) {
    const driver::UdevSystem machine = driver::MachineUdevSystem();
    EXPECT_EQ(machine.root, fs::path("/"));
    EXPECT_EQ(machine.cli.filename(), "tavik-recovery-cli");
    EXPECT_EQ(machine.run({"sh", "-c", "exit 7"}), 7);
    EXPECT_EQ(machine.run({"tavik-no-such-program"}), -1);
    EXPECT_FALSE(machine.start({"tavik-no-such-program"}));

    // The started program waits for this process to open the FIFO: a start that waited for its
    // end would never come back.
    const fs::path fifo = fs::path(TAVIK_SCRATCH_DIR) / "start-fifo";
    fs::create_directories(fifo.parent_path());
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(machine.start({"cat", fifo.string()}));
    const int fd = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    close(fd);
    fs::remove(fifo);
}

}  // namespace
