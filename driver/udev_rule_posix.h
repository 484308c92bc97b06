// Install Driver on Linux: our udev rule, which lets the user at the seat open a device in
// fastboot mode. Root writes it and reloads udev; anyone else goes through pkexec.
#pragma once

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

// The machine as the install sees it; tests give a scratch root and recorders.
struct UdevSystem {
    std::filesystem::path root;  // "/" on the machine
    bool bAsRoot;                // this process may write the rule itself
    std::filesystem::path cli;   // tavik-recovery-cli, which pkexec runs as root
    // Runs argv (argv[0] looked up on PATH) to its end: its exit status, or -1 when it could not
    // be started.
    std::function<int(const std::vector<std::string>&)> run;
    // Starts argv and returns at once; false when it could not be started.
    std::function<bool(const std::vector<std::string>&)> start;
};

// This machine: "/", the effective user, the tavik-recovery-cli beside the running program.
UdevSystem MachineUdevSystem();

// True when root holds the rule with this very text where udev reads it: in /etc/udev/rules.d,
// or where the package puts it.
bool UdevRuleInPlace(const std::filesystem::path& root);

// What the option --install-udev-rule does: as root, writes the rule to /etc/udev/rules.d and
// reloads udev; otherwise runs itself as root through pkexec. Says what happened on out and
// returns one of the statuses above.
int InstallUdevRule(const UdevSystem& system, std::ostream& out);

// What Install Driver does: starts that install in the background and returns at once; nothing
// when the rule is in place already. Nothing is reported.
void LaunchUdevRuleInstall(const UdevSystem& system);
void LaunchUdevRuleInstall();

}  // namespace driver
