// tavik-recovery-cli: the recovery run without a desktop, printed as the log box shows it.
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/bench.h"
#include "cli/exit_status.h"
#include "cli/interrupt_policy.h"
#include "cli/leave.h"
#include "cli/options.h"
#include "cli/recording_runner.h"
#include "cli/reports.h"
#include "cli/setup_check.h"
#include "cli/terminal_window.h"
#include "cli/transcript.h"
#include "cli/udev_rule.h"
#include "cli/wait_deadline.h"
#include "cli/watched_runner.h"
#include "fastboot/command_runner.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/device_claim.h"
#include "platform/keep_awake.h"
#include "platform/sound.h"
#include "recovery/image_checks.h"
#include "recovery/recovery_sequence.h"
#include "ui/run_state.h"
#include "ui/tee_window.h"

namespace {

using namespace cli;
// The longest a single pass of the loop in Recover waits for the run's end, so a Ctrl-C or an
// expired device wait is noticed about this soon.
constexpr std::chrono::milliseconds kPollInterval{100};

const char* const kStopping =
    "Stopping after the current fastboot command; press Ctrl-C again to end it and leave at "
    "once.";

// One run as the runner shows it: on the terminal and, with --log, in the transcript.
struct SingleRun {
    // Shared because the watched runner and the transcript's failure callback each keep the
    // terminal too.
    std::shared_ptr<TerminalWindow> terminal;
    std::shared_ptr<TerminalWindow> logWindow;  // null without --log
    std::shared_ptr<Transcript> transcript;     // null without --log
    std::shared_ptr<WatchedRunner> runner;

    // Stops showing the run: the runner reports from now on.
    void Close() {
        // The windows are closed before the runner's own closing words, so that a run still going
        // on other threads does not write its log in between.
        terminal->Close();
        if (logWindow) logWindow->Close();
    }
    // Bypasses the windows, so it still works after Close. std::endl flushes, because callers may
    // leave the program right afterwards.
    void Say(const std::string& text) {
        std::cout << text << std::endl;
        if (transcript) transcript->Note(text);
    }
    // The transcript first: whoever reads the notice on screen finds it there already.
    void SayStopping() {
        if (transcript) transcript->Interrupt(kStopping);
        std::cout << kStopping << std::endl;
        AlsoOnStandardError(kStopping);
    }
};

// Where the device was left is said once the commands under way have stopped.
[[noreturn]] void Interrupted(SingleRun& run) {
    // Braking comes first, so that no further command starts while the notice is printed. The
    // result tells whether a command is still under way and has to be waited for.
    const bool waits = BrakeAll({run.runner});
    run.Close();
    if (waits) {
        run.SayStopping();
        AwaitWrites({run.runner});
    }
    // Asked only after AwaitWrites, so that the report takes in the command that was still
    // finishing.
    const std::string ending = Ending(run.runner->Now(), platform::ConsoleClosing());
    run.Say(ending);
    AlsoOnStandardError(ending);
    LeaveInterrupted();
}

// Reached from main before the devices are claimed, so a check neither needs the claim nor holds
// up a recovery.
int Check() {
    const std::string fastboot = FastbootInUse();
    if (!fastboot.empty()) std::cout << fastboot << '\n';
    std::string images;
    const std::vector<std::string> problems = CheckSetup(&images);
    for (const std::string& problem : recovery::FirstProblems(problems)) {
        std::cout << problem << '\n';
    }
    if (!images.empty()) std::cout << images << '\n';
    if (problems.empty()) {
        std::cout << "Ready: fastboot can be started and all nine images are in place.\n";
        return 0;
    }
    // Counts the whole list, not what FirstProblems chose to show: one entry gives "1 problem
    // found", three give "3 problems found".
    std::cout << problems.size() << (problems.size() == 1 ? " problem" : " problems")
              << " found; nothing was flashed.\n";
    return kExitCheckFailed;
}

// Builds the run from the inside out: the held runner, the recording runner around it with --log,
// and the watched runner outermost. It then polls until the run ends, is interrupted or waits too
// long for a device. Only an ended run, or one that could not begin, returns a status; the other
// two leave the program from here.
int Recover(const Options& options) {
    SingleRun run;
    run.terminal = std::make_shared<TerminalWindow>(std::cout, platform::TerminalOf(stdout));
    std::shared_ptr<fastboot::CommandRunner> console =
        std::make_shared<fastboot::HeldCommandRunner>();
    if (!options.log.empty()) {
        std::string error;
        // Opened before anything starts, so a transcript that cannot be made stops the recovery
        // while the device is still untouched.
        run.transcript = Transcript::Open(options.log, "recovery in " + WorkFolder(), error);
        if (!run.transcript) {
            std::cerr << "tavik-recovery-cli: " << error << "; nothing was flashed\n";
            return kExitUsage;
        }
        // The transcript is captured as a plain pointer because it holds this callback itself; a
        // shared one would keep it alive forever.
        run.transcript->OnWriteFailure([terminal = run.terminal,
                                        transcript = run.transcript.get()](const std::string& why) {
            terminal->Note(std::cerr, "tavik-recovery-cli: " + TranscriptCut(*transcript, why) +
                                          "; the run goes on, and the transcript is incomplete");
        });
        run.logWindow =
            std::make_shared<TerminalWindow>(run.transcript->LogLines(), platform::Terminal::kNone);
        console = std::make_shared<RecordingRunner>(console, run.transcript,
                                                    WatchedRunner::FindsTheDevice);
    }
    std::shared_ptr<ui::Window> window = run.terminal;
    if (run.logWindow) window = std::make_shared<ui::TeeWindow>(run.terminal, run.logWindow);
    // The step comes from the terminal window, asked with a wait of zero so that the runner is not
    // held up.
    run.runner = std::make_shared<WatchedRunner>(
        console,
        [terminal = run.terminal] {
            return terminal->WaitForEnd(std::chrono::milliseconds(0)).step;
        },
        fastboot::LineAsRun);
    // Kept here as well as given to the run, so that Failed can be asked once the run is over.
    const auto images = std::make_shared<recovery::FolderImageCheck>();
    auto state = std::make_shared<ui::RunState>(
        window,
        ui::RunServices{platform::MakeSystemClock(),
                        options.sound ? platform::MakeSystemSound() : platform::MakeSilentSound(),
                        run.runner, images, platform::MakeSystemWakefulness()});
    // Before StartRun, so that a Ctrl-C in the run's first moments is already counted for the loop
    // below.
    platform::CatchInterrupt();
    if (!recovery::StartRun(state)) {
        std::cerr << "tavik-recovery-cli: the run could not be started\n";
        return kExitFailed;
    }

    WaitDeadline deadline(options.waitSeconds);
    for (;;) {
        const TerminalWindow::Progress progress = run.terminal->WaitForEnd(kPollInterval);
        // Looked at before the interrupt count: a run that ended in the same interval as a Ctrl-C
        // still reports its own result.
        if (progress.over) {
            run.terminal->FinishLine();
            // Failed images count only for a run that did not complete, and they suppress the
            // failure note, which tells of a failed command.
            const bool imagesFailed = !progress.completed && images->Failed();
            if (!progress.completed && !imagesFailed) {
                const std::string note = FailureNote(run.runner->Now());
                if (!note.empty()) run.Say(note);
            }
            const std::string cut = run.transcript ? run.transcript->WriteFailure() : "";
            if (!cut.empty()) {
                // Printed directly rather than through Say, which would also write to the
                // transcript that has just failed.
                std::cout << "The transcript is incomplete: " << TranscriptCut(*run.transcript, cut)
                          << ".\n";
            }
            // A completed run whose transcript broke off gives failed 0, imagesFailed false and
            // transcriptsCut 1.
            return ExitStatusOf({.failed = progress.completed ? 0 : 1,
                                 .imagesFailed = imagesFailed,
                                 .transcriptsCut = cut.empty() ? 0 : 1});
        }
        if (platform::InterruptCount() > 0) Interrupted(run);
        const WatchedRunner::Report report = run.runner->Now();
        // Empty means no device is awaited, which keeps a wait count of 0 distinct from not
        // waiting.
        const std::optional<int> wait =
            report.awaitingDevice ? std::optional<int>(report.waits) : std::nullopt;
        // The steady clock keeps a change of the system time from shortening or stretching the
        // wait.
        if (!deadline.Over(wait, std::chrono::steady_clock::now())) continue;
        run.Close();
        run.Say(report.rebooted ? deadline.NotBack() +
                                      " Put it into fastboot mode again and run the recovery again."
                                : deadline.NoneAppeared());
        LeaveEarly(kExitNoDevice);
    }
}

}  // namespace

int main(int argc, char** argv) {
    platform::EnsureStandardStreams();
    const std::optional<std::vector<std::string>> args = Arguments(argc, argv);
    // Never a default run in place of what was asked for.
    if (!args) {
        std::cerr << "tavik-recovery-cli: the command line cannot be read (see --help)\n";
        return kExitUsage;
    }
    const Parsed parsed = ParseOptions(*args);
    if (!parsed.error.empty()) {
        std::cerr << "tavik-recovery-cli: " << parsed.error << " (see --help)\n";
        return kExitUsage;
    }
    // A copy, since the transcript's path is made absolute below.
    Options options = parsed.options;
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    if (options.version) {
        std::cout << kVersion;
        return 0;
    }
    if (options.installUdevRule) return InstallUdevRuleCommand();
    std::error_code error;
    // The transcript is named from where the runner was started, not from -C DIR.
    if (!options.log.empty()) {
        // Must come before current_path: started in /home/u with --log run.log, this gives
        // /home/u/run.log whatever folder -C names.
        const std::filesystem::path log = std::filesystem::absolute(options.log, error);
        if (error) {
            std::cerr << "tavik-recovery-cli: cannot write the transcript to '"
                      << platform::ShownPath(options.log, stderr)
                      << "': the folder the runner was started in, which it is named from, "
                         "cannot be found ("
                      << error.message() << "); nothing was flashed\n";
            return kExitUsage;
        }
        options.log = log;
    }
    std::filesystem::current_path(options.folder, error);
    if (error) {
        std::cerr << "tavik-recovery-cli: cannot work in '"
                  << platform::ShownPath(options.folder, stderr) << "': " << error.message()
                  << '\n';
        return kExitUsage;
    }
    if (options.check) return Check();
    std::string other;
    // Claimed before either kind of recovery starts; on refusal, other names the holder for the
    // message.
    if (!platform::ClaimDevices(options.all ? "tavik-recovery-cli --all" : "tavik-recovery-cli",
                                other)) {
        std::cerr << "tavik-recovery-cli: " << other
                  << " is recovering on this computer, and every Tavik QM answers to the same "
                     "serial, so two recoveries would write to one device; nothing was flashed\n";
        return kExitUsage;
    }
    Leave(options.all ? RecoverAll(options) : Recover(options));
}
