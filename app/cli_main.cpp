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
#include "app/cli_watched_runner.h"
#include "fastboot/command_runner.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/sound.h"
#include "recovery/recovery_sequence.h"
#include "ui/run_state.h"

namespace {

using Kind = cli::WatchedRunner::Kind;

// Check and main also return a bare 0 for success, so this value and those literals have to stay
// equal.
constexpr int kExitCompleted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoDevice = 3;
constexpr int kExitCheckFailed = 4;
// 128 plus 2, the number of SIGINT: the status a shell reports for a program ended by Ctrl-C.
constexpr int kExitInterrupted = 130;

// Bounds how late a Ctrl-C or a passed deadline is noticed, since both are looked at only between
// two waits of this length.
constexpr std::chrono::milliseconds kPollInterval{100};

// Starts with a space because it is appended right behind a sentence's full stop.
const char* const kLeftInFastboot =
    " The device was left in fastboot mode; run the recovery again.";
const char* const kLeftRebooting =
    " The device is rebooting; put it into fastboot mode again and run the recovery again.";

// The run's threads may still be inside a fastboot call: leave without unwinding under them.
[[noreturn]] void Leave(int status) {
    // std::_Exit runs no destructors and flushes no streams, so whatever is still buffered has to
    // go out here.
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(status);
}

// Leaves before the run's end: the fastboot command under way would outlive the runner.
[[noreturn]] void LeaveEarly(int status) {
    // The last message goes out before the child programs are ended, so the user can read it even
    // if ending them takes a moment.
    std::cout.flush();
    platform::EndChildPrograms();
    Leave(status);
}

std::string Seconds(int seconds) {
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// Where the device was left once the commands have stopped.
std::string WhereLeft(const cli::WatchedRunner::Report& report) {
    // Tested first because the sentences below are built around writtenStep. With a step "[6 of
    // 10] Flashing kernel." under way, the text begins "Interrupted after [6 of 10] Flashing
    // kernel.".
    if (report.writtenStep.empty()) return "Interrupted before anything was written to the device.";
    std::string text = "Interrupted after " + report.writtenStep +
                       (report.writeFinished ? ", which finished" : ", which did not finish");
    // The advice differs: after a reboot the user has to bring the device back into fastboot mode,
    // otherwise it is still there.
    if (report.rebooted) return text + ", and the reboot that followed it." + kLeftRebooting;
    return text + "." + kLeftInFastboot;
}

// A second Ctrl-C: the command under way is ended.
std::string CutShort(const cli::WatchedRunner::Report& report) {
    // Here it is the running command that counts, not the last write, because that is the one
    // LeaveEarly is about to end.
    if (report.running == Kind::kReboot) {
        return "Interrupted again: the reboot after " + report.runningStep + " was cut short." +
               kLeftRebooting;
    }
    return "Interrupted again: " + report.runningStep + " was cut short." + kLeftInFastboot;
}

// A first Ctrl-C: no further command starts; a device command under way may end on its own.
[[noreturn]] void Interrupted(cli::TerminalWindow& window, cli::WatchedRunner& runner) {
    // The brake goes on before anything is printed, so no new command starts meanwhile. Closing
    // the window next comes ahead of the messages written straight to std::cout below.
    cli::WatchedRunner::Report report = runner.Brake();
    window.Close();
    // Other kinds of command are not waited for: they skip the loop, and LeaveEarly ends them.
    if (report.running == Kind::kWrite || report.running == Kind::kReboot) {
        std::cout << "Stopping after the current fastboot command; press Ctrl-C again to end it "
                     "and leave at once."
                  << std::endl;
        while (report.running != Kind::kNone) {
            // The count still includes the first Ctrl-C, so 2 means a second one. Two quick
            // presses before this function was entered also count, and cut the command short on
            // the first pass.
            if (platform::InterruptCount() > 1) {
                std::cout << CutShort(report) << '\n';
                LeaveEarly(kExitInterrupted);
            }
            // Returns after at most one poll interval, which lets the loop look at the interrupt
            // count again while the command is still going.
            report = runner.WaitIdle(kPollInterval);
        }
    }
    std::cout << WhereLeft(report) << '\n';
    LeaveEarly(kExitInterrupted);
}

// Prints the fastboot in use, if there is one to name, then each problem on its own line and a
// closing count. Starts no run, so main can return its status in the normal way.
int Check() {
    const std::string fastboot = cli::FastbootInUse();
    if (!fastboot.empty()) std::cout << fastboot << '\n';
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
    // Window, runner and state are shared pointers because the run works with them alongside this
    // loop, which only watches.
    auto window = std::make_shared<cli::TerminalWindow>(std::cout, platform::TerminalOf(stdout));
    // The callback gives the runner the heading of the current step. A timeout of 0 makes
    // WaitForEnd report at once instead of waiting.
    auto runner = std::make_shared<cli::WatchedRunner>(
        std::make_shared<fastboot::ConsoleCommandRunner>(),
        [window] { return window->WaitForEnd(std::chrono::milliseconds(0)).step; });
    auto state = std::make_shared<ui::RunState>(
        window,
        ui::RunServices{platform::MakeSystemClock(),
                        options.sound ? platform::MakeSystemSound() : platform::MakeSilentSound(),
                        runner});
    // Set up before the run starts, so that a Ctrl-C during its very first command is already
    // counted instead of killing the program.
    platform::CatchInterrupt();
    if (!recovery::StartRun(state)) {
        std::cerr << "tavik-recovery-cli: the run could not be started\n";
        return kExitFailed;
    }

    // The number of the device wait the deadline belongs to; 0 stands for none yet. The deadline's
    // first value is only a placeholder, replaced as soon as report.waits differs from 0.
    int waitsSeen = 0;
    auto deadline = std::chrono::steady_clock::now();
    for (;;) {
        // Doubles as the loop's pause: it returns early when the run ends, otherwise after one
        // poll interval.
        const cli::TerminalWindow::Progress progress = window->WaitForEnd(kPollInterval);
        // Looked at before the interrupt count, so a run that has ended reports its own result
        // even when Ctrl-C came in the same interval.
        if (progress.over) {
            window->FinishLine();
            return progress.completed ? kExitCompleted : kExitFailed;
        }
        if (platform::InterruptCount() > 0) Interrupted(*window, *runner);
        const cli::WatchedRunner::Report report = runner->Now();
        // Without --wait the loop goes on until the run ends or is interrupted. Time spent on
        // flashing is not held against the limit, which is compared only while a device is
        // awaited.
        if (!options.waitSeconds || !report.awaitingDevice) continue;
        // Each new wait gets the full limit. With --wait 30, the count going from 0 to 1 sets a
        // deadline 30 seconds ahead, and going from 1 to 2 sets a fresh one.
        if (report.waits != waitsSeen) {
            waitsSeen = report.waits;
            deadline =
                std::chrono::steady_clock::now() + std::chrono::seconds(*options.waitSeconds);
        } else if (std::chrono::steady_clock::now() >= deadline) {
            window->Close();
            if (report.rebooted) {
                std::cout << "The device did not come back in fastboot mode within "
                          << Seconds(*options.waitSeconds)
                          << " of its reboot. Put it into fastboot mode again and run the "
                             "recovery again.\n";
            } else {
                std::cout << "No Tavik QM in fastboot mode appeared within "
                          << Seconds(*options.waitSeconds) << ".\n";
            }
            LeaveEarly(kExitNoDevice);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before everything that may print, the parse errors included.
    platform::EnsureStandardStreams();
    const cli::Parsed parsed = cli::ParseOptions(cli::Arguments(argc, argv));
    // Errors win over --help and --version: "--help --bogus" is a usage error.
    if (!parsed.error.empty()) {
        std::cerr << "tavik-recovery-cli: " << parsed.error << " (see --help)\n";
        return kExitUsage;
    }
    const cli::Options& options = parsed.options;
    if (options.help) {
        std::cout << cli::kUsage;
        return 0;
    }
    if (options.version) {
        std::cout << cli::kVersion;
        return 0;
    }
    std::error_code error;
    // Must precede Check and Recover, which find fastboot, the images and the sounds relative to
    // the current directory. The error_code form reports a missing folder instead of throwing.
    std::filesystem::current_path(options.folder, error);
    if (error) {
        std::cerr << "tavik-recovery-cli: cannot work in '"
                  << platform::ShownPath(options.folder, stderr) << "': " << error.message()
                  << '\n';
        return kExitUsage;
    }
    if (options.check) return Check();
    // Not returned from main, because that would tear down static objects while threads of the run
    // may still use them.
    Leave(Recover(options));
}
