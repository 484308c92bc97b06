// The udev rule's install: written by root in one rename, then udev reloaded; pkexec otherwise.
#include "driver/udev_rule_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "driver/udev_rule_text.h"

extern char** environ;

namespace driver {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOption = "--install-udev-rule";
// Where udev reads rules: the administrator's folder first, then where packages put them.
constexpr const char* kEtcRules = "etc/udev/rules.d";
constexpr const char* kRuleFolders[] = {kEtcRules, "usr/lib/udev/rules.d", "lib/udev/rules.d"};
// pkexec's own statuses: the administrator's password not given, or refused.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecRefused = 127;

bool HoldsRule(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return text == UdevRuleText();
}

// The file that holds the rule with this very text, or an empty path.
fs::path RuleInPlace(const fs::path& root) {
    for (const char* folder : kRuleFolders) {
        const fs::path file = root / folder / UdevRuleName();
        if (HoldsRule(file)) return file;
    }
    return {};
}

std::string ErrnoText() { return std::strerror(errno); }

// Writes the rule beside its place and renames it there, so udev never reads half of it.
// Returns what went wrong, or "".
std::string WriteRule(const fs::path& file) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) return error.message();
    const fs::path part = file.parent_path() / ("." + file.filename().string() + ".part");
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return ErrnoText();
    const std::string_view text = UdevRuleText();
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         fchmod(fd, 0644) == 0;
    std::string problem = written ? std::string() : ErrnoText();
    if (close(fd) != 0 && problem.empty()) problem = ErrnoText();
    if (problem.empty() && rename(part.c_str(), file.c_str()) != 0) problem = ErrnoText();
    if (!problem.empty()) fs::remove(part, error);
    return problem;
}

int InstallAsRoot(const UdevSystem& system, std::ostream& out) {
    const fs::path file = system.root / kEtcRules / UdevRuleName();
    const std::string problem = WriteRule(file);
    if (!problem.empty()) {
        out << "The udev rule was not installed: " << file.string() << ": " << problem << ".\n";
        return kUdevRuleNotInstalled;
    }
    const bool reloaded =
        system.run({"udevadm", "control", "--reload-rules"}) == 0 &&
        system.run({"udevadm", "trigger", "--subsystem-match=usb", "--action=change"}) == 0;
    if (!reloaded) {
        out << "Installed " << file.string()
            << ", but udev could not be reloaded: unplug the device and plug it in again.\n";
        return kUdevRuleNotInstalled;
    }
    out << "Installed " << file.string()
        << " and reloaded udev: the user at the seat may now open a device in fastboot mode.\n";
    return kUdevRuleInstalled;
}

// The runner's own install option, through pkexec unless we are root already.
std::vector<std::string> InstallCommand(const UdevSystem& system) {
    std::vector<std::string> argv = {system.cli.string(), kOption};
    if (!system.bAsRoot) argv.insert(argv.begin(), "pkexec");
    return argv;
}

int InstallThroughPkexec(const UdevSystem& system, std::ostream& out) {
    // The program that pkexec runs as root says what it did.
    const int status = system.run(InstallCommand(system));
    switch (status) {
        case kUdevRuleInstalled:
        case kUdevRuleNotInstalled:
        case kUdevRuleAlreadyInPlace:
            return status;
        case -1:
            out << "The udev rule was not installed: pkexec (polkit) could not be started. Run "
                   "tavik-recovery-cli --install-udev-rule as root instead.\n";
            return kUdevRuleNotInstalled;
        case kPkexecDismissed:
        case kPkexecRefused:
            out << "The udev rule was not installed: the administrator's permission was not "
                   "given.\n";
            return kUdevRuleNotInstalled;
        default:
            out << "The udev rule was not installed: pkexec ended with status " << status << ".\n";
            return kUdevRuleNotInstalled;
    }
}

pid_t Spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
}

int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::string_view UdevRuleName() { return kUdevRuleName; }
std::string_view UdevRuleText() { return kUdevRuleText; }

UdevSystem MachineUdevSystem() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return UdevSystem{
        "/",
        geteuid() == 0,
        self.parent_path() / "tavik-recovery-cli",
        [](const std::vector<std::string>& argv) {
            const pid_t pid = Spawn(argv);
            return pid < 0 ? -1 : WaitFor(pid);
        },
        [](const std::vector<std::string>& argv) {
            const pid_t pid = Spawn(argv);
            if (pid < 0) return false;
            // Reaped in the background, so no finished install lingers as a zombie.
            std::thread([pid] { WaitFor(pid); }).detach();
            return true;
        },
    };
}

bool UdevRuleInPlace(const fs::path& root) { return !RuleInPlace(root).empty(); }

int InstallUdevRule(const UdevSystem& system, std::ostream& out) {
    const fs::path file = RuleInPlace(system.root);
    if (!file.empty()) {
        out << "The udev rule is in place already (" << file.string()
            << "); nothing was changed.\n";
        return kUdevRuleAlreadyInPlace;
    }
    return system.bAsRoot ? InstallAsRoot(system, out) : InstallThroughPkexec(system, out);
}

void LaunchUdevRuleInstall(const UdevSystem& system) {
    if (UdevRuleInPlace(system.root)) return;
    system.start(InstallCommand(system));
}

void LaunchUdevRuleInstall() { LaunchUdevRuleInstall(MachineUdevSystem()); }

}  // namespace driver
