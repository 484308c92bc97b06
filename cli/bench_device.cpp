// A bench device's run, from its start to its end.
#include "cli/bench_device.h"

#include <chrono>
#include <functional>
#include <utility>

#include "cli/bench_session.h"
#include "cli/bench_transcripts.h"
#include "cli/device_runner.h"
#include "cli/line_sink.h"
#include "cli/recording_runner.h"
#include "fastboot/command_runner.h"
#include "platform/console.h"
#include "platform/keep_awake.h"
#include "recovery/recovery_sequence.h"
#include "ui/run_state.h"
#include "ui/tee_window.h"

namespace cli {
namespace {

// A run's log as the view shows it: the window and the stream of lines it writes into, which
// must live exactly as long as each other.
struct ViewWindow {
    explicit ViewWindow(std::function<void(const std::string&)> onLine)
        : lines(std::move(onLine)), window(lines, platform::Terminal::kNone) {}
    // Declared before window, since members are built in order and destroyed in reverse: the
    // window writes into lines from its construction to its destruction.
    LineSink lines;
    TerminalWindow window;
};

}  // namespace

// Builds the run in a local and hands it to the device only once it has started, as Follow takes a
// non-null run for one under way. Commands pass from WatchedRunner through DeviceRunner, then
// RecordingRunner when there is a transcript, to the listing's port, which answers polls itself
// and gives the rest to its inner runner. The callbacks made here refer to session.view, so the
// session must outlive them.
void StartRun(BenchSession& session, BenchDevice& device) {
    const std::string path = device.path;
    auto run = std::make_unique<DeviceRun>();
    // With a log folder, a run that can't open its transcript isn't started at all. End then finds
    // device.run still null and takes the present as the moment the port's run ended.
    if (!session.options.log.empty()) {
        std::string error;
        run->transcript = Transcript::Open(session.options.log / TranscriptFileName(path),
                                           "recovery of " + path + " in " + WorkFolder(), error);
        if (!run->transcript) {
            device.ending = "not recovered: " + error + "; nothing was flashed";
            session.view.Note(path + ": " + device.ending + ".");
            End(session, device, Outcome::kFailed,
                {path, "", "not recovered: no transcript"});
            return;
        }
        // The transcript is captured as a plain pointer, because a shared one inside a callback
        // that the transcript itself keeps would hold it alive for good.
        run->transcript->OnWriteFailure(
            [&view = session.view, path,
             transcript = run->transcript.get()](const std::string& reason) {
                view.Note(path + ": " + TranscriptCut(*transcript, reason) +
                          "; the run goes on, and its transcript is incomplete.");
            });
        run->logWindow = std::make_shared<TerminalWindow>(run->transcript->LogLines(),
                                                          platform::Terminal::kNone);
    }
    run->port = session.listing.PortOf(std::make_shared<fastboot::HeldCommandRunner>(), path,
                                       session.wait.Limit());
    std::shared_ptr<fastboot::CommandRunner> console = run->port;
    if (run->transcript) {
        // A listing covers the whole bus, so the recorder is given the test by which the port ends
        // its wait: cut the listing down to this path, then see whether it finds the device.
        console = std::make_shared<RecordingRunner>(
            console, run->transcript, [path](const CString& strOutput) {
                return WatchedRunner::FindsTheDevice(ListingOf(strOutput, path));
            });
    }
    auto view = std::make_shared<ViewWindow>(
        [&view = session.view, path](const std::string& line) { view.DeviceLine(path, line); });
    // Shares ownership of the whole ViewWindow while pointing at its window member, so whoever
    // still holds the window keeps the line sink under it alive too.
    run->window = std::shared_ptr<TerminalWindow>(view, &view->window);
    std::shared_ptr<ui::Window> window = run->window;
    if (run->logWindow) window = std::make_shared<ui::TeeWindow>(run->window, run->logWindow);
    run->runner = std::make_shared<WatchedRunner>(
        std::make_shared<DeviceRunner>(console, path),
        [window = run->window] { return window->WaitForEnd({}).step; },
        [path](const fastboot::Command& command) {
            return fastboot::LineAsRun(command.ForDevice(path));
        });
    run->sound = BenchSound::ForDevice(session.sound);
    auto state = std::make_shared<ui::RunState>(
        window, ui::RunServices{session.clock, run->sound, run->runner, session.images,
                                platform::MakeSystemWakefulness()});
    // The reason goes into the transcript here, through the local run, because End sees only
    // device.run, which is still null. The local run is dropped on return.
    if (!recovery::StartRun(state)) {
        device.ending = "not recovered: the run could not be started";
        session.view.Note(path + ": " + device.ending + ".");
        run->Record(device.ending + ".");
        End(session, device, Outcome::kFailed, {path, "", "not recovered: not started"});
        return;
    }
    device.run = std::move(run);
}

// Settles a run in a fixed order: the board's row, the port's rule, the transcript's state, and
// last the release of the run. The port's time and the transcript's failure are both read from the
// run, so the reset must stay at the end. A null run is accepted, for devices whose run did not
// start.
void End(BenchSession& session, BenchDevice& device, Outcome outcome, BenchRow row) {
    device.outcome = outcome;
    session.board.Ended(device.path, outcome, std::move(row.step), std::move(row.state));
    // The port is told of an ending once per device; a second call would leave its time and its
    // rule as they were.
    if (!device.portEnded) {
        // A completed run's last command is its final reboot.
        const auto at =
            device.run ? device.run->runner->Now().begunAt : std::chrono::steady_clock::now();
        // Outcomes other than completed and not back count as a failure for the port.
        session.ports.Ended(device.path,
                    outcome == Outcome::kCompleted ? BenchPorts::Ending::kCompleted
                    : outcome == Outcome::kNotBack ? BenchPorts::Ending::kGivenUp
                                                   : BenchPorts::Ending::kFailed,
                    at);
        device.portEnded = true;
    }
    if (device.run && device.run->transcript) {
        const std::string reason = device.run->transcript->WriteFailure();
        if (!reason.empty()) device.transcriptCut = TranscriptCut(*device.run->transcript, reason);
    }
    // From here the device counts as ended: EndedAs compares the outcome only while run is null.
    device.run.reset();
}

}  // namespace cli
