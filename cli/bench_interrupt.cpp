// The bench's Ctrl-C.
#include "cli/bench_interrupt.h"

#include <memory>
#include <vector>

#include "cli/bench_follow.h"
#include "cli/bench_session.h"
#include "cli/bench_summary.h"
#include "cli/bench_table.h"
#include "cli/interrupt_policy.h"
#include "cli/leave.h"
#include "cli/reports.h"
#include "platform/console.h"

namespace cli {
namespace {

const char* const kStopping =
    "Stopping after the fastboot commands under way; press Ctrl-C again to end them and leave "
    "at once.";

}  // namespace

// Ends the session without returning. The runs are braked together before the wait for their
// writes, so one device's long write doesn't let another begin its next step. Each is then judged
// by a report taken after that wait.
[[noreturn]] void Interrupted(BenchSession& session) {
    // A run that ended meanwhile ended: it is reported as it ended.
    for (BenchDevice& device : session.devices) Follow(session, device);
    // Pointers into session.devices, good only while nothing is added to it, as is the case until
    // the process leaves.
    std::vector<BenchDevice*> running;
    std::vector<std::shared_ptr<WatchedRunner>> runners;
    for (BenchDevice& device : session.devices) {
        if (!device.run) continue;
        running.push_back(&device);
        runners.push_back(device.run->runner);
    }
    const bool waits = BrakeAll(runners);
    for (BenchDevice* device : running) device->run->Close();
    if (waits) {
        session.view.Note(kStopping);
        AlsoOnStandardError(kStopping);
        AwaitWrites(runners);
    }
    for (BenchDevice* device : running) {
        const WatchedRunner::Report report = device->run->runner->Now();
        // A run may have finished its work before its window said so, and Follow then left it as
        // running. It is reported as completed, with the last step written, rather than as
        // stopped.
        if (!Writing(report) && RanToTheEnd(report)) {
            device->run->Record("Completed.");
            End(session, *device, Outcome::kCompleted,
                {device->path, WithoutFullStop(report.writtenStep), "completed"});
            continue;
        }
        device->ending = Ending(report, platform::ConsoleClosing());
        // Recorded while the run still holds its transcript; the reset below lets go of it.
        device->run->Record(device->ending);
        // Its port stays in use: the process leaves with the run held at its brake.
        device->outcome = Outcome::kStopped;
        session.board.Ended(device->path, Outcome::kStopped, RowOf(*device).step,
                            "stopped by Ctrl-C");
        device->run.reset();
    }
    // Comes after the loop, so that the table and the summary show the outcomes just settled.
    ShowTable(session);
    AlsoOnStandardError(Summary(session, "Interrupted. Where each device was left:"));
    LeaveInterrupted();
}

}  // namespace cli
