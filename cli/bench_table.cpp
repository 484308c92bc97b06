// The bench's table, row by row.
#include "cli/bench_table.h"

#include <utility>

#include "cli/bench_session.h"

namespace cli {

// The device must have a run, as run is dereferenced unchecked; ShowTable skips those without one.
BenchRow RowOf(const BenchDevice& device) {
    using Kind = WatchedRunner::Kind;
    const DeviceRun& run = *device.run;
    const WatchedRunner::Report report = run.runner->Now();
    // Waiting for the device is tested first, so it is what the row says even if the report also
    // names a running command.
    return {device.path, WithoutFullStop(run.window->WaitForEnd({}).step),
            report.awaitingDevice             ? "waiting for the device"
            : report.running == Kind::kWrite  ? "writing"
            : report.running == Kind::kReboot ? "rebooting"
                                              : "working"};
}

void ShowTable(BenchSession& session) {
    for (const BenchDevice& device : session.devices) {
        // A device whose run is over gets no update here, so its row stays as the board last had
        // it.
        if (!device.run) continue;
        BenchRow row = RowOf(device);
        session.board.Update(device.path, std::move(row.step), std::move(row.state));
    }
    session.view.Show(session.board.Table());
}

}  // namespace cli
