// The bench's table, row by row.
#include "cli/bench_table.h"

#include <algorithm>
#include <map>

#include "cli/bench_session.h"

namespace cli {

std::vector<const BenchDevice*> ShownDevices(const std::list<BenchDevice>& devices,
                                             const std::vector<std::string>& held) {
    std::map<std::string, const BenchDevice*> newest;
    for (const BenchDevice& device : devices) {
        if (device.Taken()) newest[device.path] = &device;
    }
    std::vector<const BenchDevice*> shown;
    for (const BenchDevice& device : devices) {
        const auto it = newest.find(device.path);
        if (it == newest.end() || it->second != &device) continue;
        if (device.run || std::binary_search(held.begin(), held.end(), device.path)) {
            shown.push_back(&device);
        }
    }
    return shown;
}

BenchRow RowOf(const BenchDevice& device) {
    if (!device.run) return device.row;
    using Kind = WatchedRunner::Kind;
    const DeviceRun& run = *device.run;
    const WatchedRunner::Report report = run.runner->Now();
    return {device.path, WithoutFullStop(run.window->WaitForEnd({}).step),
            report.awaitingDevice             ? "waiting for the device"
            : report.running == Kind::kWrite  ? "writing"
            : report.running == Kind::kReboot ? "rebooting"
                                              : "working"};
}

void ShowTable(BenchSession& session) {
    std::vector<BenchRow> rows;
    for (const BenchDevice* device : ShownDevices(session.devices, session.ports.Held())) {
        rows.push_back(RowOf(*device));
    }
    session.view.Show(rows);
}

}  // namespace cli
