// The udev rule's install: root writes it into a file of its own, renames that into place and
// reloads udev; anyone else goes through pkexec, when pkexec can be handed the program safely.
#include "driver/udev_rule_posix.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <thread>

#include "driver/udev_rule_text.h"
#include "platform/atomic_file_posix.h"
#include "platform/child_process_posix.h"
#include "platform/program_file.h"

namespace driver {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOption = "--install-udev-rule";
constexpr const char* kEtcUdev = "etc/udev";
constexpr const char* kEtcRules = "etc/udev/rules.d";
// Where udev reads rules, in its order: an entry in an earlier folder hides any file of the same
// name in the later ones.
constexpr const char* kRuleFolders[] = {kEtcRules, "run/udev/rules.d", "usr/local/lib/udev/rules.d",
                                        "usr/lib/udev/rules.d", "lib/udev/rules.d"};

// pkexec's statuses when the program did not run: a dismissed request, and everything else.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecFailed = 127;

constexpr const char* kNotInstalled = "The udev rule was not installed: ";
constexpr const char* kNoAgent =
    "no polkit authentication agent is running to ask for the administrator's password (a "
    "desktop session starts one)";
constexpr const char* kNoPolkit = "polkit could not be reached";

// What pkexec says when the program did not run: its own words, not translated, and ours.
struct PkexecProblem {
    const char* said;
    const char* meaning;
    bool bRootMayHelp;  // running the command as root instead would do
};
constexpr PkexecProblem kPkexecProblems[] = {
    {"Not authorized", "the administrator's permission was refused", false},
    {"No authentication agent found", kNoAgent, true},
    {"Error creating textual authentication agent", kNoAgent, true},
    {"Error registering local authentication agent", kNoAgent, true},
    {"Error getting authority", kNoPolkit, true},
    {"Error checking for authorization", kNoPolkit, true},
    {"Error accessing ", "pkexec found no program to run", true},
    {"Cannot run program", "pkexec found no program to run", true},
};

std::string ErrnoText() { return std::strerror(errno); }

bool HoldsRule(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return text == UdevRuleText();
}

// The command for root, through sudo, the program's path quoted for the shell where it has to be.
std::string RootCommand(const fs::path& program) {
    const std::string path = program.string();
    if (path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                               "/._+-") == std::string::npos) {
        return "sudo " + path + " " + kOption;
    }
    std::string quoted = "sudo '";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "' " + kOption;
}

void SayRunAsRoot(std::ostream& out, const fs::path& program) {
    out << "To install the rule, run this command as root:\n  " << RootCommand(program) << "\n";
}

// The folder for the rule, made 0755 whatever the umask: a folder that others may write lets
// them add rules that udev carries out as root. Returns what went wrong, or "".
std::string MakeRulesFolder(const fs::path& folder) {
    if (mkdir(folder.c_str(), 0755) == 0)
        return chmod(folder.c_str(), 0755) == 0 ? "" : ErrnoText();
    return errno == EEXIST ? "" : ErrnoText();
}

// Written beside its place and renamed there, so that udev never reads half of it; udev reads
// it as root, whatever the umask took from 0644. Returns what went wrong, or "".
std::string WriteRule(const fs::path& file) {
    const std::string problem = MakeRulesFolder(file.parent_path());
    return problem.empty() ? platform::ReplaceFile(file, UdevRuleText(), 0644) : problem;
}

int InstallAsRoot(const UdevSystem& system, std::ostream& out) {
    const fs::path udev = system.root / kEtcUdev;
    std::error_code error;
    if (!fs::is_directory(udev, error)) {
        out << kNotInstalled << "there is no " << udev.string()
            << ", so udev is not installed on this computer. Install the udev package, then try "
               "again.\n";
        return kUdevRuleNotInstalled;
    }
    const fs::path file = system.root / kEtcRules / UdevRuleName();
    const std::string problem = WriteRule(file);
    if (!problem.empty()) {
        out << kNotInstalled << file.string() << ": " << problem << ".\n";
        return kUdevRuleNotInstalled;
    }
    const int nReload = system.run({"udevadm", "control", "--reload-rules"}).status;
    if (nReload == -1) {
        out << "Installed " << file.string()
            << ", but there is no udevadm: udev is not installed or not running here, and "
               "without it the rule does nothing. Install the udev package, which reads the rule "
               "when it starts, or run fastboot as root.\n";
        return kUdevRuleNotInstalled;
    }
    const bool reloaded =
        nReload == 0 &&
        system.run({"udevadm", "trigger", "--subsystem-match=usb", "--action=change"}).status == 0;
    if (!reloaded) {
        out << "Installed " << file.string()
            << ", but udev could not be reloaded: unplug the device and plug it in again.\n";
        return kUdevRuleNotInstalled;
    }
    out << "Installed " << file.string()
        << " and reloaded udev: the user at the seat may now open a device in fastboot mode.\n";
    return kUdevRuleInstalled;
}

std::string UserName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found) {
        return found->pw_name;
    }
    return "user " + std::to_string(uid);
}

// Why pkexec must not be handed program: the first of it and the folders above it, up to the
// system's root top, that someone other than root may change, which could swap the program
// between pkexec's check and its start. "" when there is none.
std::string NotRootsAlone(const fs::path& program, uid_t administrator, const fs::path& top) {
    for (fs::path at = program;; at = at.parent_path()) {
        struct stat info {};
        if (lstat(at.c_str(), &info) != 0) return at.string() + ": " + ErrnoText();
        if (at == program && !S_ISREG(info.st_mode)) return program.string() + " is not a file";
        if (info.st_uid != 0 && info.st_uid != administrator) {
            return at.string() + " belongs to " + UserName(info.st_uid) + ", not to root";
        }
        if (info.st_mode & (S_IWGRP | S_IWOTH)) {
            return "others than its owner may change " + at.string();
        }
        if (at == top || at == at.parent_path()) return {};
    }
}

// The last words pkexec said, for problems we cannot name.
std::string LastLine(const std::string& output) {
    std::istringstream lines(output);
    std::string last;
    for (std::string line; std::getline(lines, line);) {
        if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
    }
    return last;
}

int InstallThroughPkexec(const UdevSystem& system, std::ostream& out) {
    std::error_code error;
    const fs::path program = fs::canonical(system.cli, error);
    if (error) {
        out << kNotInstalled << "there is no " << system.cli.string()
            << " (it comes with tavik-recovery; put it there). ";
        SayRunAsRoot(out, system.cli);
        return kUdevRuleNotInstalled;
    }
    std::error_code rootError;
    const fs::path top = fs::canonical(system.root, rootError);
    const std::string unsafe =
        NotRootsAlone(program, system.administrator, rootError ? fs::path("/") : top);
    if (!unsafe.empty()) {
        out << kNotInstalled << "pkexec runs only a program that root alone may change, and "
            << unsafe << ". ";
        SayRunAsRoot(out, program);
        return kUdevRuleNotInstalled;
    }

    const ProgramEnd end = system.run({"pkexec", program.string(), kOption});
    switch (end.status) {
        case kUdevRuleInstalled:
        case kUdevRuleNotInstalled:
        case kUdevRuleAlreadyInPlace:
            // The program that ran as root says what it did.
            out << end.output;
            return end.status;
        case -1:
            out << kNotInstalled << "pkexec could not be started (the pkexec package holds it). ";
            SayRunAsRoot(out, program);
            return kUdevRuleNotInstalled;
        case kPkexecDismissed:
            out << kNotInstalled << "the request for the administrator's password was dismissed.\n";
            return kUdevRuleNotInstalled;
        default:
            break;
    }
    const std::string said = LastLine(end.output);
    if (end.status == kPkexecFailed) {
        for (const PkexecProblem& problem : kPkexecProblems) {
            if (end.output.find(problem.said) == std::string::npos) continue;
            if (!problem.bRootMayHelp) {
                out << kNotInstalled << problem.meaning << ".\n";
                return kUdevRuleNotInstalled;
            }
            out << kNotInstalled << problem.meaning << " (pkexec: " << said << "). ";
            SayRunAsRoot(out, program);
            return kUdevRuleNotInstalled;
        }
    }
    out << kNotInstalled << "pkexec ended with status " << end.status;
    if (!said.empty()) out << " (" << said << ")";
    out << ". ";
    SayRunAsRoot(out, program);
    return kUdevRuleNotInstalled;
}

// Runs argv to its end with stdout and stderr on one pipe, read to its end.
ProgramEnd RunToEnd(const std::vector<std::string>& argv) {
    const std::string program = platform::SystemProgram(argv.at(0));
    if (program.empty()) return {-1, ""};
    platform::ChildProcess child(program, argv);
    if (!child.Started()) return {-1, ""};
    std::string output;
    char buffer[512];
    for (std::size_t n; (n = child.Read(buffer, sizeof buffer)) > 0;) output.append(buffer, n);
    return {child.Wait().value_or(-1), output};
}

}  // namespace

std::string_view UdevRuleName() { return kUdevRuleName; }
std::string_view UdevRuleText() { return kUdevRuleText; }

UdevSystem MachineUdevSystem() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return UdevSystem{"/", geteuid() == 0, self.parent_path() / "tavik-recovery-cli", 0, &RunToEnd};
}

fs::path UdevRuleInUse(const fs::path& root) {
    for (const char* folder : kRuleFolders) {
        const fs::path file = root / folder / UdevRuleName();
        // Any entry counts, a link to /dev/null (a mask) or to nothing too: udev takes the
        // first it lists, and then reads no rule from it.
        struct stat info {};
        if (lstat(file.c_str(), &info) == 0) return file;
    }
    return {};
}

int InstallUdevRule(const UdevSystem& system, std::ostream& out) {
    const fs::path file = UdevRuleInUse(system.root);
    if (!file.empty() && HoldsRule(file)) {
        out << "The udev rule is in place already (" << file.string()
            << "); nothing was changed.\n";
        return kUdevRuleAlreadyInPlace;
    }
    return system.bAsRoot ? InstallAsRoot(system, out) : InstallThroughPkexec(system, out);
}

void LaunchUdevRuleInstall(const UdevSystem& system, UdevInstallReport report) {
    try {
        // The install may wait long for the administrator's password.
        std::thread([system, report] {
            std::ostringstream out;
            InstallUdevRule(system, out);
            report(out.str());
        }).detach();
    } catch (const std::system_error& error) {
        report(kNotInstalled + std::string(error.what()) + ".\n");
    }
}

}  // namespace driver
