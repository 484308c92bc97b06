// tavik-recovery-cli: the recovery run without a desktop, printed as the log box shows it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cli_options.h"
#include "app/cli_setup_check.h"
#include "app/cli_terminal_window.h"
#include "fastboot/command_runner.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/sound.h"
#include "recovery/recovery_sequence.h"
#include "ui/run_state.h"

namespace {

constexpr int kExitCompleted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoDevice = 3;
constexpr int kExitCheckFailed = 4;
constexpr int kExitInterrupted = 130;

constexpr std::chrono::milliseconds kPollInterval{100};

// The run's threads may still be inside a fastboot call: leave without unwinding under them.
[[noreturn]] void Leave(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(status);
}

int Check() {
    const std::vector<std::string> problems = cli::CheckSetup();
    for (const std::string& problem : problems) std::cout << problem << '\n';
    if (problems.empty()) {
        std::cout << "Ready: fastboot can be started and all nine images are in place.\n";
        return 0;
    }
    std::cout << problems.size() << (problems.size() == 1 ? " problem" : " problems")
              << " found; nothing was flashed.\n";
    return kExitCheckFailed;
}

int Recover(const cli::Options& options) {
    auto window = std::make_shared<cli::TerminalWindow>(std::cout, platform::IsTerminal(stdout));
    auto state = std::make_shared<ui::RunState>(
        window,
        ui::RunServices{platform::MakeSystemClock(),
                        options.sound ? platform::MakeSystemSound() : platform::MakeSilentSound(),
                        std::make_shared<fastboot::ConsoleCommandRunner>()});
    platform::CatchInterrupt();
    recovery::StartRun(state);

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.waitSeconds.value_or(0));
    for (;;) {
        const cli::TerminalWindow::Progress progress = window->WaitForEnd(kPollInterval);
        if (progress.over) {
            window->FinishLine();
            return progress.completed ? kExitCompleted : kExitFailed;
        }
        if (platform::InterruptRequested()) {
            window->FinishLine();
            std::cout << (progress.step.empty()
                              ? std::string(
                                    "Interrupted before anything was written to the device.")
                              : "Interrupted during " + progress.step +
                                    " The device was left there, in fastboot mode; run the "
                                    "recovery again.")
                      << '\n';
            Leave(kExitInterrupted);
        }
        if (options.waitSeconds && !progress.connected &&
            std::chrono::steady_clock::now() >= deadline) {
            window->FinishLine();
            std::cout << "No Tavik QM in fastboot mode appeared within " << *options.waitSeconds
                      << (*options.waitSeconds == 1 ? " second." : " seconds.") << '\n';
            Leave(kExitNoDevice);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const cli::Parsed parsed = cli::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "tavik-recovery-cli: " << parsed.error << " (see --help)\n";
        return kExitUsage;
    }
    const cli::Options& options = parsed.options;
    if (options.help) {
        std::cout << cli::kUsage;
        return 0;
    }
    std::error_code error;
    std::filesystem::current_path(options.folder, error);
    if (error) {
        std::cerr << "tavik-recovery-cli: cannot work in '" << options.folder
                  << "': " << error.message() << '\n';
        return kExitUsage;
    }
    if (options.check) return Check();
    Leave(Recover(options));
}
