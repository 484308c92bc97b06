// The bench's table: what each run under way is doing, given to the board, which the view draws.
#pragma once

#include "cli/bench_device.h"

namespace cli {

struct BenchSession;

// The row of a device whose run is under way, as it stands now.
BenchRow RowOf(const BenchDevice& device);

void ShowTable(BenchSession& session);

}  // namespace cli
