// A bench device's run as the bench follows it.
#include "cli/bench_follow.h"

#include <sstream>
#include <string>
#include <utility>

#include "cli/bench_session.h"
#include "cli/reports.h"

namespace cli {

// One look at the device, without waiting, so the bench can go through its devices in turn. A run
// not yet over is left alone unless its port's wait has passed the limit. One that is over gets
// its ending, its detail lines and its row, and End then drops it; later calls return at the first
// line.
void Follow(BenchSession& session, BenchDevice& device) {
    if (!device.run) return;
    DeviceRun& run = *device.run;
    const TerminalWindow::Progress progress = run.window->WaitForEnd({});
    if (!progress.over) {
        if (run.port->GiveUpIfOver(session.listing.Now())) GiveUp(session, device);
        return;
    }
    run.window->FinishLine();
    const WatchedRunner::Report report = run.runner->Now();
    BenchRow row{device.path, WithoutFullStop(progress.step),
                 progress.completed ? "completed" : "FAILED"};
    // The step reported as failed takes the place of the last one the window shows. A failedStep
    // of "[6 of 10] Flashing kernel" becomes the row's step, and the ending reads "failed at [6 of
    // 10] Flashing kernel".
    if (!progress.completed && !report.failedStep.empty()) row.step = report.failedStep;
    device.ending = progress.completed          ? ""
                    : report.failedStep.empty() ? "failed"
                                                : "failed at " + report.failedStep;
    const std::string note = progress.completed ? "" : FailureNote(report);
    if (!note.empty()) {
        run.Record(note);
        // The note is split so that each of its lines goes to the view under the device's path and
        // into the summary's detail; a closing line break adds no empty line.
        std::istringstream lines(note);
        for (std::string line; std::getline(lines, line);) {
            session.view.DeviceLine(device.path, line);
            device.detail.push_back(line);
        }
    }
    End(session, device, progress.completed ? Outcome::kCompleted : Outcome::kFailed,
        std::move(row));
}

// Needs a device whose run is not null. The report is read before the runner is released, so it
// tells how the run stood when it was given up, and whether a reboot came before the wait decides
// which advice is given.
void GiveUp(BenchSession& session, BenchDevice& device) {
    DeviceRun& run = *device.run;
    const WatchedRunner::Report report = run.runner->Now();
    run.runner->Release();
    // Released first, so that the poll it ends answers as a released run's.
    run.port->Close();
    run.sound->Mute();
    run.Close();
    const std::string within = session.wait.Within();
    std::string said;
    if (report.rebooted) {
        device.ending = "did not come back in fastboot mode within " + within +
                        " of its reboot; put it into fastboot mode again to have it recovered "
                        "from step 1";
        said = session.wait.NotBack() +
               " Put it into fastboot mode again to have it recovered from step 1.";
    } else {
        device.ending =
            "was not listed again within " + within + "; plug it in again to have it recovered";
        said = "The device was not listed again within " + within +
               ". Plug it in again to have it recovered.";
    }
    run.Record(said);
    session.view.DeviceLine(device.path, said);
    // The step is read from the window while building the argument, before End resets device.run;
    // the reference run must not be used after this call.
    End(session, device, Outcome::kNotBack,
        {device.path, WithoutFullStop(run.window->WaitForEnd({}).step),
         "not back in fastboot mode"});
}

}  // namespace cli
