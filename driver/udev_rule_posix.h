// Install Driver on Linux: our udev rule, which lets the user at the seat open any USB device
// that offers a fastboot interface. Root writes it and reloads udev; anyone else goes through
// pkexec, and only with a program that root alone can change.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace driver {

// The statuses of `tavik-recovery-cli --install-udev-rule`.
inline constexpr int kUdevRuleInstalled = 0;
inline constexpr int kUdevRuleNotInstalled = 1;  // refused, or failed
inline constexpr int kUdevRuleAlreadyInPlace = 5;

// The rule's file name and text as assets/udev holds them, compiled in so that the install
// depends on no installed file.
std::string_view UdevRuleName();
std::string_view UdevRuleText();

// How a program that ran to its end ended.
struct ProgramEnd {
    int status;          // its exit status, 128 + the signal that ended it, -1: never started
    std::string output;  // what it wrote to stdout and stderr, in pipe order
};

// The machine as the install sees it; tests give a scratch root and recorders.
struct UdevSystem {
    std::filesystem::path root;  // "/" on the machine
    bool bAsRoot;                // this process may write the rule itself
    std::filesystem::path cli;   // tavik-recovery-cli, which pkexec runs as root
    // Who may own that program and the folders above it besides root: root itself on the
    // machine; a test plays root with its own user.
    uid_t administrator;
    // Runs argv to its end, argv[0] found in PATH's absolute folders.
    std::function<ProgramEnd(const std::vector<std::string>&)> run;
};

// This machine: "/", the effective user, the tavik-recovery-cli beside the running program.
UdevSystem MachineUdevSystem();

// The file of the rule's name that udev reads, by udev's own precedence: the first of
// /etc/udev/rules.d, /run/udev/rules.d, /usr/local/lib/udev/rules.d, /usr/lib/udev/rules.d and
// /lib/udev/rules.d that has an entry of that name; empty when none has.
std::filesystem::path UdevRuleInUse(const std::filesystem::path& root);

// What the option --install-udev-rule does: nothing when the file udev reads holds this very
// rule; as root, writes the rule to /etc/udev/rules.d and reloads udev; otherwise runs the
// program as root through pkexec, or, where that is not safe, names the command to run as root.
// Says what happened on out and returns one of the statuses above.
int InstallUdevRule(const UdevSystem& system, std::ostream& out);

// What Install Driver does: that install on a thread of its own, so the caller returns at once;
// report gets what it said once it has ended.
using UdevInstallReport = std::function<void(const std::string& text)>;
void LaunchUdevRuleInstall(const UdevSystem& system, UdevInstallReport report);

}  // namespace driver
