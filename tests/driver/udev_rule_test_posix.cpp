// The udev rule: which devices it opens to the user at the seat, and its install into a scratch
// root with the programs it would run recorded, never run: which file udev reads, root's files
// under any umask, and what pkexec is handed and what it answered.
#include <fcntl.h>
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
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
    friend void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }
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

// What a child process reported: its exit status and the text it wrote.
struct ChildEnd {
    int status;  // the exit status; 128 + the signal that ended it
    std::string report;
};

// A child process that runs body, for what touches the whole process (the umask, the user) or
// must happen side by side; it first waits until gate reads to its end, when a gate is given,
// and is ended when it runs for over a minute.
struct Child {
    pid_t pid;
    int report;  // the read end of the pipe that gets what body wrote
};

Child StartChild(const std::function<int(std::ostream&)>& body, const int* gate = nullptr) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {-1, -1};
    const pid_t pid = fork();
    if (pid != 0) {
        close(pipeEnds[1]);
        return {pid, pipeEnds[0]};
    }
    close(pipeEnds[0]);
    alarm(60);
    if (gate) {
        close(gate[1]);
        char released;
        if (read(gate[0], &released, 1) < 0) _exit(97);
    }
    std::ostringstream out;
    const int status = body(out);
    const std::string report = out.str();
    if (write(pipeEnds[1], report.data(), report.size()) < 0) _exit(98);
    _exit(status);
}

ChildEnd EndOf(const Child& child) {
    ChildEnd end{-1, child.pid < 0 ? "no child" : ""};
    char buffer[512];
    for (ssize_t n; (n = read(child.report, buffer, sizeof buffer)) > 0;) {
        end.report.append(buffer, static_cast<std::size_t>(n));
    }
    close(child.report);
    int status = 0;
    if (child.pid > 0 && waitpid(child.pid, &status, 0) == child.pid) {
        end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (end.status == 128 + SIGALRM) end.report += "[the child ran for over a minute]";
    return end;
}

ChildEnd InChild(const std::function<int(std::ostream&)>& body) { return EndOf(StartChild(body)); }

constexpr fs::perms kFolderMode = fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec;

// A mode as ls and chmod write it, "0755".
std::string Mode(const fs::path& path) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o",
                  static_cast<unsigned>(fs::symlink_status(path).permissions()));
    return text;
}

class UdevInstallTest : public ::testing::Test {
  protected:
    UdevInstallTest() {
        fs::remove_all(m_root);
        fs::create_directories(m_root / "etc/udev/rules.d");
        fs::create_directories(m_cli.parent_path());
        WriteText(m_cli, "#!/bin/sh\n");
        // Whatever the umask: below the scratch folder only its owner may change anything.
        for (fs::path at = m_cli.parent_path(); at != m_root.parent_path(); at = at.parent_path())
            fs::permissions(at, kFolderMode);
        fs::permissions(m_cli, kFolderMode);
    }
    ~UdevInstallTest() override {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(m_root, ignored)) {
            if (entry.is_directory(ignored)) fs::permissions(entry.path(), kFolderMode, ignored);
        }
        fs::remove_all(m_root, ignored);
    }

    // The machine as a scratch root in which this test's user plays root; every program is
    // recorded and ends as answer says.
    driver::UdevSystem System(bool bAsRoot, driver::ProgramEnd answer = {0, ""}) {
        return driver::UdevSystem{m_root, bAsRoot, m_cli, geteuid(),
                                  [this, answer](const Argv& argv) {
                                      ran.push_back(argv);
                                      return answer;
                                  }};
    }
    fs::path EtcRule() const {
        return m_root / "etc/udev/rules.d" / std::string(driver::UdevRuleName());
    }
    Argv ThroughPkexec() const {
        return {"pkexec", fs::canonical(m_cli).string(), "--install-udev-rule"};
    }
    // The names in the rules folder, sorted.
    std::vector<std::string> RulesFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(EtcRule().parent_path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Cases run as processes of their own, side by side: each has a root of its own.
    const fs::path m_root = fs::path(TAVIK_SCRATCH_DIR) / ("udev-root-" + std::to_string(getpid()));
    const fs::path m_cli = m_root / "opt/tavik/tavik-recovery-cli";
    std::vector<Argv> ran;
    std::ostringstream out;
};

const std::vector<Argv> kReload = {
    {"udevadm", "control", "--reload-rules"},
    {"udevadm", "trigger", "--subsystem-match=usb", "--action=change"}};

TEST_F(UdevInstallTest, RootWritesTheRuleForEveryoneToReadThenReloadsUdev) {
    EXPECT_EQ(driver::InstallUdevRule(System(true), out), driver::kUdevRuleInstalled);
    EXPECT_EQ(FileText(EtcRule()), driver::UdevRuleText());
    EXPECT_EQ(Mode(EtcRule()), "0644");
    EXPECT_EQ(ran, kReload);
    EXPECT_NE(out.str().find("Installed " + EtcRule().string()), std::string::npos) << out.str();
    EXPECT_EQ(RulesFolder(), std::vector<std::string>{std::string(driver::UdevRuleName())})
        << "no part file left behind";
}

TEST_F(UdevInstallTest, AnOlderRuleOfTheSameNameIsReplaced) {
    WriteText(EtcRule(), "# an earlier version\n");
    EXPECT_EQ(driver::InstallUdevRule(System(true), out), driver::kUdevRuleInstalled);
    EXPECT_EQ(FileText(EtcRule()), driver::UdevRuleText());
    EXPECT_EQ(ran, kReload);
}

TEST_F(UdevInstallTest, AFailedReloadIsReportedAsNotDone) {
    EXPECT_EQ(driver::InstallUdevRule(System(true, {1, ""}), out), driver::kUdevRuleNotInstalled);
    EXPECT_EQ(FileText(EtcRule()), driver::UdevRuleText()) << "the rule itself stays";
    EXPECT_NE(out.str().find("udev could not be reloaded"), std::string::npos) << out.str();
}

// Without udevadm there is no udev to reload and no event to wait for: plugging the device in
// again changes nothing.
TEST_F(UdevInstallTest, WithoutUdevadmTheAdviceIsWhatCanHelp) {
    EXPECT_EQ(driver::InstallUdevRule(System(true, {-1, ""}), out), driver::kUdevRuleNotInstalled);
    EXPECT_EQ(FileText(EtcRule()), driver::UdevRuleText());
    EXPECT_EQ(ran.size(), 1u) << "no trigger without udevadm";
    EXPECT_EQ(out.str().find("plug"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("there is no udevadm"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Install the udev package"), std::string::npos) << out.str();
}

// --- root's folders under any umask ---

struct UmaskCase {
    const char* name;
    mode_t umask;
    friend void PrintTo(const UmaskCase& c, std::ostream* os) { *os << c.name; }
};

class UdevUmaskTest : public UdevInstallTest, public ::testing::WithParamInterface<UmaskCase> {};

// pkexec and sudo hand on the caller's umask: with 000, a folder made with it is one that any
// user may add a rule to, and rules run programs as root.
TEST_P(UdevUmaskTest, TheRulesFolderAndTheRuleAreWrittenByRootAloneAndReadByAll) {
    fs::remove(m_root / "etc/udev/rules.d");
    const mode_t nUmask = GetParam().umask;
    const ChildEnd end = InChild([&](std::ostream& report) {
        umask(nUmask);
        return driver::InstallUdevRule(System(true), report);
    });
    ASSERT_EQ(end.status, driver::kUdevRuleInstalled) << end.report;
    EXPECT_EQ(Mode(m_root / "etc/udev/rules.d"), "0755");
    EXPECT_EQ(Mode(EtcRule()), "0644");
    EXPECT_EQ(Mode(m_root / "etc/udev"), "0755") << "the folder that was there is left alone";
}

INSTANTIATE_TEST_SUITE_P(Umasks, UdevUmaskTest,
                         ::testing::Values(UmaskCase{"permissive_000", 0},
                                           UmaskCase{"strict_077", 077}),
                         [](const auto& info) { return std::string(info.param.name); });

// No /etc/udev: udev is not installed, and nothing it would read is made, whatever the umask.
TEST_F(UdevInstallTest, WithoutEtcUdevNothingIsMade) {
    fs::remove_all(m_root / "etc/udev");
    const ChildEnd end = InChild([&](std::ostream& report) {
        umask(0);
        const int status = driver::InstallUdevRule(System(true), report);
        if (!ran.empty()) report << "RAN";
        return status;
    });
    EXPECT_EQ(end.status, driver::kUdevRuleNotInstalled) << end.report;
    EXPECT_FALSE(fs::exists(m_root / "etc/udev"))
        << "made with mode " << Mode(m_root / "etc/udev") << ", its rules.d with "
        << Mode(m_root / "etc/udev/rules.d");
    EXPECT_EQ(end.report.find("RAN"), std::string::npos) << "udev was reloaded for nothing";
    EXPECT_NE(end.report.find("there is no " + (m_root / "etc/udev").string() +
                              ", so udev is not installed"),
              std::string::npos)
        << end.report;
}

// A link left beside the rule by an earlier install, or planted there, is not written through.
TEST_F(UdevInstallTest, ALinkBesideTheRuleIsNeverWrittenThrough) {
    const fs::path victim = m_root / "etc/shadow";
    WriteText(victim, "root:secret\n");
    const std::string part = "." + std::string(driver::UdevRuleName()) + ".part";
    fs::create_symlink(victim, EtcRule().parent_path() / part);
    EXPECT_EQ(driver::InstallUdevRule(System(true), out), driver::kUdevRuleInstalled) << out.str();
    EXPECT_EQ(FileText(victim), "root:secret\n");
    EXPECT_EQ(FileText(EtcRule()), driver::UdevRuleText());
    EXPECT_EQ(RulesFolder(), (std::vector<std::string>{part, std::string(driver::UdevRuleName())}));
}

// Two clicks on Install Driver, or a click during the package's own install: installs run side
// by side, each with a file of its own, and each ends with the whole rule in place, written by
// itself or by another.
TEST_F(UdevInstallTest, InstallsSideBySideEachWriteAFileOfTheirOwn) {
    constexpr int kInstalls = 6;
    constexpr int kRounds = 8;
    for (int nRound = 0; nRound < kRounds; ++nRound) {
        fs::remove(EtcRule());
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        std::vector<Child> installs;
        for (int n = 0; n < kInstalls; ++n) {
            installs.push_back(StartChild(
                [&](std::ostream& report) { return driver::InstallUdevRule(System(true), report); },
                gate));
        }
        // Every child waits at the gate until its last write end closes, this one.
        close(gate[1]);
        for (const Child& install : installs) {
            const ChildEnd end = EndOf(install);
            EXPECT_TRUE(end.status == driver::kUdevRuleInstalled ||
                        end.status == driver::kUdevRuleAlreadyInPlace)
                << "round " << nRound << ", status " << end.status << ": " << end.report;
        }
        close(gate[0]);
        EXPECT_EQ(FileText(EtcRule()), driver::UdevRuleText());
        EXPECT_EQ(RulesFolder(), std::vector<std::string>{std::string(driver::UdevRuleName())});
    }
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
    const ChildEnd end = InChild([&](std::ostream& report) {
        if (geteuid() == 0 && !testing_support::BecomeNobody()) return 99;
        const int status = driver::InstallUdevRule(System(true), report);
        if (!ran.empty()) report << "RAN";
        return status;
    });
    EXPECT_EQ(end.status, driver::kUdevRuleNotInstalled) << end.report;
    EXPECT_NE(end.report.find("was not installed: " + EtcRule().string() + ": Permission denied"),
              std::string::npos)
        << end.report;
    EXPECT_EQ(end.report.find("RAN"), std::string::npos) << "udev was reloaded for nothing";
    EXPECT_FALSE(fs::exists(EtcRule()));
}

// --- which file udev reads ---

enum class Entry { Rule, Older, Mask, Dangling, Empty };

struct InUseCase {
    const char* name;
    std::vector<std::pair<const char*, Entry>> entries;
    const char* inUse;  // the folder whose file udev reads
    bool bInPlace;
    friend void PrintTo(const InUseCase& c, std::ostream* os) { *os << c.name; }
};

class UdevRuleInUseTest : public UdevInstallTest, public ::testing::WithParamInterface<InUseCase> {
  protected:
    void Plant(const fs::path& file, Entry entry) {
        fs::create_directories(file.parent_path());
        switch (entry) {
            case Entry::Rule:
                WriteText(file, std::string(driver::UdevRuleText()));
                break;
            case Entry::Older:
                WriteText(file, "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"18d1\", TAG+=\"uaccess\"\n");
                break;
            case Entry::Mask:
                fs::create_symlink("/dev/null", file);
                break;
            case Entry::Dangling:
                fs::create_symlink(m_root / "nowhere", file);
                break;
            case Entry::Empty:
                WriteText(file, "");
                break;
        }
    }
};

// A file in an earlier folder hides the ones of the same name in later folders: the rule is in
// place only when the file udev reads holds it. Where it is not, root writes it to /etc, and
// anyone else asks pkexec.
TEST_P(UdevRuleInUseTest, OnlyTheFileUdevReadsCounts) {
    const InUseCase& c = GetParam();
    for (const auto& [folder, entry] : c.entries) {
        Plant(m_root / folder / std::string(driver::UdevRuleName()), entry);
    }
    const fs::path inUse = m_root / c.inUse / std::string(driver::UdevRuleName());
    EXPECT_EQ(driver::UdevRuleInUse(m_root), inUse);

    const int nAsUser = driver::InstallUdevRule(System(false), out);
    if (c.bInPlace) {
        EXPECT_EQ(nAsUser, driver::kUdevRuleAlreadyInPlace);
        EXPECT_TRUE(ran.empty());
        EXPECT_EQ(out.str(), "The udev rule is in place already (" + inUse.string() +
                                 "); nothing was changed.\n");
        return;
    }
    EXPECT_EQ(ran, std::vector<Argv>{ThroughPkexec()}) << out.str();
    ran.clear();
    EXPECT_EQ(driver::InstallUdevRule(System(true), out), driver::kUdevRuleInstalled) << out.str();
    EXPECT_EQ(ran, kReload);
    EXPECT_EQ(driver::UdevRuleInUse(m_root), EtcRule());
    EXPECT_FALSE(fs::is_symlink(EtcRule()));
    EXPECT_EQ(FileText(EtcRule()), driver::UdevRuleText());
}

constexpr const char* kEtc = "etc/udev/rules.d";
constexpr const char* kRun = "run/udev/rules.d";
constexpr const char* kLocal = "usr/local/lib/udev/rules.d";
constexpr const char* kUsrLib = "usr/lib/udev/rules.d";
constexpr const char* kLib = "lib/udev/rules.d";

INSTANTIATE_TEST_SUITE_P(
    Folders, UdevRuleInUseTest,
    ::testing::Values(
        InUseCase{"etc_alone", {{kEtc, Entry::Rule}}, kEtc, true},
        InUseCase{"package_lib", {{kLib, Entry::Rule}}, kLib, true},
        InUseCase{"package_usr_lib", {{kUsrLib, Entry::Rule}}, kUsrLib, true},
        InUseCase{"local", {{kLocal, Entry::Rule}, {kLib, Entry::Older}}, kLocal, true},
        InUseCase{"run_over_lib", {{kRun, Entry::Rule}, {kLib, Entry::Older}}, kRun, true},
        InUseCase{"etc_over_an_older_package_copy",
                  {{kEtc, Entry::Rule}, {kUsrLib, Entry::Older}},
                  kEtc,
                  true},
        InUseCase{"masked_in_etc", {{kEtc, Entry::Mask}, {kUsrLib, Entry::Rule}}, kEtc, false},
        InUseCase{"older_copy_in_etc", {{kEtc, Entry::Older}, {kLib, Entry::Rule}}, kEtc, false},
        InUseCase{"empty_in_etc", {{kEtc, Entry::Empty}, {kLib, Entry::Rule}}, kEtc, false},
        InUseCase{
            "dangling_link_in_etc", {{kEtc, Entry::Dangling}, {kLib, Entry::Rule}}, kEtc, false},
        InUseCase{"older_copy_in_run", {{kRun, Entry::Older}, {kLib, Entry::Rule}}, kRun, false},
        InUseCase{
            "usr_lib_over_lib", {{kUsrLib, Entry::Older}, {kLib, Entry::Rule}}, kUsrLib, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UdevInstallTest, NoFileOfTheNameAnywhereIsNotInPlace) {
    EXPECT_EQ(driver::UdevRuleInUse(m_root), fs::path());
    EXPECT_EQ(driver::InstallUdevRule(System(true), out), driver::kUdevRuleInstalled);
}

// --- pkexec: only a program that root alone may change ---

struct ProgramCase {
    const char* name;
    std::function<void(const fs::path& cli)> plant;  // changes the program or its folders
    const char* why;              // why it is refused, with CLI, FOLDER and TOP for their paths
    const char* command = "CLI";  // the program in the command for root
    friend void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }
};

class UdevPkexecProgramTest : public UdevInstallTest,
                              public ::testing::WithParamInterface<ProgramCase> {};

std::string Expand(std::string text, const fs::path& cli) {
    const std::pair<const char*, fs::path> names[] = {
        {"CLI", cli}, {"FOLDER", cli.parent_path()}, {"TOP", cli.parent_path().parent_path()}};
    for (const auto& [name, path] : names) {
        for (std::size_t at; (at = text.find(name)) != std::string::npos;)
            text.replace(at, std::strlen(name), path.string());
    }
    return text;
}

// pkexec checks the permission and then starts the file by its name: whoever may change the
// file or a folder above it may swap it in between, and run their code as root.
TEST_P(UdevPkexecProgramTest, IsHandedOnlyAProgramThatRootAloneMayChange) {
    const ProgramCase& c = GetParam();
    c.plant(m_cli);
    if (::testing::Test::IsSkipped()) return;
    EXPECT_EQ(driver::InstallUdevRule(System(false), out), driver::kUdevRuleNotInstalled);
    EXPECT_TRUE(ran.empty()) << "pkexec was run";
    EXPECT_NE(out.str().find(Expand(c.why, m_cli)), std::string::npos) << out.str();
    std::string command = Expand(c.command, m_cli);
    if (command.find(' ') != std::string::npos) command = "'" + command + "'";
    EXPECT_NE(
        out.str().find("run this command as root:\n  sudo " + command + " --install-udev-rule\n"),
        std::string::npos)
        << out.str();
}

void Chmod(const fs::path& path, fs::perms mode) {
    fs::permissions(path, mode, fs::perm_options::replace);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, UdevPkexecProgramTest,
    ::testing::Values(
        ProgramCase{"missing", [](const fs::path& cli) { fs::remove(cli); }, "there is no CLI"},
        ProgramCase{"a_folder",
                    [](const fs::path& cli) {
                        fs::remove(cli);
                        fs::create_directory(cli);
                    },
                    "CLI is not a file"},
        ProgramCase{"others_may_write_it",
                    [](const fs::path& cli) { Chmod(cli, kFolderMode | fs::perms::others_write); },
                    "others than its owner may change CLI"},
        ProgramCase{"its_group_may_write_it",
                    [](const fs::path& cli) { Chmod(cli, kFolderMode | fs::perms::group_write); },
                    "others than its owner may change CLI"},
        ProgramCase{"others_may_write_its_folder",
                    [](const fs::path& cli) {
                        Chmod(cli.parent_path(), kFolderMode | fs::perms::others_write);
                    },
                    "others than its owner may change FOLDER"},
        ProgramCase{"a_sticky_folder_like_tmp",
                    [](const fs::path& cli) {
                        Chmod(cli.parent_path(), fs::perms::all | fs::perms::sticky_bit);
                    },
                    "others than its owner may change FOLDER"},
        ProgramCase{"others_may_write_a_folder_further_up",
                    [](const fs::path& cli) {
                        Chmod(cli.parent_path().parent_path(),
                              kFolderMode | fs::perms::group_write);
                    },
                    "others than its owner may change TOP"},
        ProgramCase{"another_users",
                    [](const fs::path& cli) {
                        if (geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
                        ASSERT_EQ(chown(cli.c_str(), 65534, 65534), 0);
                    },
                    "CLI belongs to "},
        ProgramCase{"a_folder_with_a_space",
                    [](const fs::path& cli) {
                        const fs::path spaced = cli.parent_path().parent_path() / "my tools";
                        fs::create_directory(spaced);
                        Chmod(spaced, fs::perms::all);
                        fs::rename(cli, spaced / cli.filename());
                        fs::create_symlink(spaced / cli.filename(), cli);
                    },
                    "others than its owner may change TOP/my tools",
                    "TOP/my tools/tavik-recovery-cli"}),
    [](const auto& info) { return std::string(info.param.name); });

// A link is followed once, here: pkexec gets the program's own path, in folders of root's.
TEST_F(UdevInstallTest, PkexecGetsTheProgramsOwnPath) {
    EXPECT_EQ(driver::InstallUdevRule(System(false), out), driver::kUdevRuleInstalled);
    EXPECT_EQ(ran, std::vector<Argv>{ThroughPkexec()});

    ran.clear();
    const fs::path link = m_root / "home/user/tavik/tavik-recovery-cli";
    fs::create_directories(link.parent_path());
    Chmod(link.parent_path(), fs::perms::all);
    fs::create_symlink(m_cli, link);
    driver::UdevSystem linked = System(false);
    linked.cli = link;
    EXPECT_EQ(driver::InstallUdevRule(linked, out), driver::kUdevRuleInstalled);
    EXPECT_EQ(ran, std::vector<Argv>{ThroughPkexec()});
}

// --- pkexec's outcomes ---

struct PkexecCase {
    const char* name;
    driver::ProgramEnd pkexec;  // how pkexec ended and what it said
    int nExpected;
    const char* said;      // in our own words; nullptr where the program run as root speaks
    bool bCommandForRoot;  // the command to run as root instead is named
    friend void PrintTo(const PkexecCase& c, std::ostream* os) { *os << c.name; }
};

class UdevPkexecTest : public UdevInstallTest, public ::testing::WithParamInterface<PkexecCase> {};

// pkexec ends with 127 for a refusal and for everything else that kept it from running the
// program; its own words tell them apart.
TEST_P(UdevPkexecTest, AUserGoesThroughPkexecAndLearnsWhatHappened) {
    const PkexecCase& c = GetParam();
    EXPECT_EQ(driver::InstallUdevRule(System(false, c.pkexec), out), c.nExpected);
    EXPECT_EQ(ran, std::vector<Argv>{ThroughPkexec()});
    EXPECT_FALSE(fs::exists(EtcRule())) << "the user's own process writes nothing";
    if (!c.said) {
        EXPECT_EQ(out.str(), c.pkexec.output);
        return;
    }
    EXPECT_EQ(out.str().rfind("The udev rule was not installed: ", 0), 0u) << out.str();
    EXPECT_NE(out.str().find(c.said), std::string::npos) << out.str();
    const std::string command = fs::canonical(m_cli).string() + " --install-udev-rule\n";
    EXPECT_EQ(out.str().find(command) != std::string::npos, c.bCommandForRoot) << out.str();
}

constexpr const char* kNotAuthorized =
    "Error executing command as another user: Not authorized\n\nThis incident has been reported.\n";

INSTANTIATE_TEST_SUITE_P(
    Outcomes, UdevPkexecTest,
    ::testing::Values(
        PkexecCase{"installed",
                   {0, "Installed /etc/udev/rules.d/70-tavik-recovery.rules.\n"},
                   driver::kUdevRuleInstalled,
                   nullptr,
                   false},
        PkexecCase{"in_place",
                   {5, "The udev rule is in place already.\n"},
                   driver::kUdevRuleAlreadyInPlace,
                   nullptr,
                   false},
        PkexecCase{"failed_as_root",
                   {1, "The udev rule was not installed: disk full.\n"},
                   driver::kUdevRuleNotInstalled,
                   nullptr,
                   false},
        PkexecCase{"dismissed",
                   {126, "Error executing command as another user: Request dismissed\n"},
                   driver::kUdevRuleNotInstalled,
                   "the request for the administrator's password "
                   "was dismissed",
                   false},
        PkexecCase{"refused",
                   {127, kNotAuthorized},
                   driver::kUdevRuleNotInstalled,
                   "the administrator's permission was refused",
                   false},
        PkexecCase{"no_agent",
                   {127,
                    "Error executing command as another user: No authentication agent "
                    "found.\n"},
                   driver::kUdevRuleNotInstalled,
                   "no polkit authentication agent",
                   true},
        PkexecCase{"no_agent_and_no_terminal",
                   {127,
                    "Error creating textual authentication agent: Error opening current "
                    "controlling terminal for the process (`/dev/tty'): No such device or "
                    "address\n"},
                   driver::kUdevRuleNotInstalled,
                   "no polkit authentication agent",
                   true},
        PkexecCase{"polkit_unreachable",
                   {127,
                    "Error getting authority: Error initializing authority: Could not "
                    "connect: No such file or directory\n"},
                   driver::kUdevRuleNotInstalled,
                   "polkit could not be reached",
                   true},
        PkexecCase{"polkit_check_failed",
                   {127,
                    "Error checking for authorization org.freedesktop.policykit.exec: "
                    "GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown\n"},
                   driver::kUdevRuleNotInstalled,
                   "polkit could not be reached",
                   true},
        PkexecCase{"program_gone",
                   {127,
                    "Error accessing /opt/tavik/tavik-recovery-cli: No such file or "
                    "directory\n"},
                   driver::kUdevRuleNotInstalled,
                   "pkexec found no program to run",
                   true},
        PkexecCase{"no_pkexec",
                   {-1, ""},
                   driver::kUdevRuleNotInstalled,
                   "pkexec could not be started",
                   true},
        PkexecCase{"not_setuid",
                   {127, "pkexec must be setuid root\n"},
                   driver::kUdevRuleNotInstalled,
                   "pkexec ended with status 127 (pkexec must be setuid root)",
                   true},
        PkexecCase{"killed", {128 + 9, ""}, driver::kUdevRuleNotInstalled, "status 137", true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Install Driver ---

// The dialog's thread must not wait for the administrator's password: the install runs on, and
// what it said is reported once it has ended.
TEST_F(UdevInstallTest, InstallDriverReturnsAtOnceAndReportsWhatTheInstallSaid) {
    std::promise<void> answered;
    std::shared_future<void> answer = answered.get_future().share();
    driver::UdevSystem system = System(false);
    system.run = [answer](const Argv&) {
        answer.wait();
        return driver::ProgramEnd{127, kNotAuthorized};
    };
    // Shared with the install's thread, which may outlive a failed wait.
    const auto reported = std::make_shared<std::promise<std::string>>();
    std::future<std::string> report = reported->get_future();
    driver::LaunchUdevRuleInstall(
        system, [reported](const std::string& text) { reported->set_value(text); });
    EXPECT_EQ(report.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "reported before pkexec ended";
    answered.set_value();
    ASSERT_EQ(report.wait_for(std::chrono::minutes(1)), std::future_status::ready)
        << "waited a minute for the install's report";
    EXPECT_EQ(report.get(),
              "The udev rule was not installed: the administrator's permission was refused.\n");
}

// The machine's own way to run programs, with harmless programs.
TEST(MachineUdevSystemTest, RunsToTheEndAndKeepsWhatTheProgramSaid) {
    const driver::UdevSystem machine = driver::MachineUdevSystem();
    EXPECT_EQ(machine.root, fs::path("/"));
    EXPECT_EQ(machine.bAsRoot, geteuid() == 0);
    EXPECT_EQ(machine.administrator, 0u);
    EXPECT_EQ(machine.cli.filename(), "tavik-recovery-cli");
    const driver::ProgramEnd end = machine.run({"sh", "-c", "echo out; echo err >&2; exit 7"});
    EXPECT_EQ(end.status, 7);
    EXPECT_EQ(end.output, "out\nerr\n");
    EXPECT_EQ(machine.run({"sh", "-c", "kill -9 $$"}).status, 128 + 9);
    EXPECT_EQ(machine.run({"tavik-no-such-program"}).status, -1);
}

}  // namespace
