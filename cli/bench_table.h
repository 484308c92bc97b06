// The rows of the bench's table: one per port in use or held, the device the bench took there
// last; a run under way tells its step and what it is doing, an ended one how it ended.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "cli/bench_device.h"
#include "cli/bench_view.h"

namespace cli {

struct BenchSession;

// The devices the table shows, in the order the bench met them; held: the ports in use or held.
std::vector<const BenchDevice*> ShownDevices(const std::list<BenchDevice>& devices,
                                             const std::vector<std::string>& held);

// The device's row as it stands now.
BenchRow RowOf(const BenchDevice& device);

void ShowTable(BenchSession& session);

}  // namespace cli
