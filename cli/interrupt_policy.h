// A first Ctrl-C, for the single run and the bench alike: no further command starts, and a
// write or reboot under way is let end, so that no device is left cut off mid-write; a second
// Ctrl-C, or a console that is closing, waits no longer.
#pragma once

#include <memory>
#include <vector>

#include "cli/watched_runner.h"

namespace cli {

// True while a command runs that a first Ctrl-C lets end: a flash, an erase or a reboot.
bool Writing(const WatchedRunner::Report& report);

// Brakes every runner. True when one of them writes and there is time to let it end.
bool BrakeAll(const std::vector<std::shared_ptr<WatchedRunner>>& runners);

// Until none of the braked runners writes, or a second Ctrl-C comes.
void AwaitWrites(const std::vector<std::shared_ptr<WatchedRunner>>& runners);

}  // namespace cli
