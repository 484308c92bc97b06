// Following a bench device's run to its end, and giving it up when its device did not come
// back within --wait.
#pragma once

#include "cli/bench_device.h"

namespace cli {

struct BenchSession;

// Notes a run's end, or gives up on a device that did not come back within --wait.
void Follow(BenchSession& session, BenchDevice& device);

// Given up: its worker runs to its end without fastboot, in silence, and its port takes the
// next device listed there for another one.
void GiveUp(BenchSession& session, BenchDevice& device);

}  // namespace cli
