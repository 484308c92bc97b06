// What the runner says of a run in its own words, below the log: why a step failed, and where
// an interrupted run left the device.
#pragma once

#include <string>

#include "cli/watched_runner.h"

namespace cli {

// "1 second", "5 seconds"
std::string Seconds(int seconds);

// The failed write's command line and the last lines fastboot printed for it, indented; empty
// when no write failed (the watchdog ended the run, or nothing was written).
std::string FailureDetail(const WatchedRunner::Report& report);
// The same as a note of the runner's own, without its last line break.
std::string FailureNote(const WatchedRunner::Report& report);

// True when the run sent its final reboot after every step finished: nothing was left to do.
bool RanToTheEnd(const WatchedRunner::Report& report);
// True from the moment that final reboot began, while it is still being sent too.
bool FinalRebootBegun(const WatchedRunner::Report& report);

// Where the device was left once the commands have stopped.
std::string WhereLeft(const WatchedRunner::Report& report);

// After a second Ctrl-C: the command under way was ended.
std::string CutShort(const WatchedRunner::Report& report);

// Writes text on standard error too when standard output is neither a terminal nor the same
// place: a pipe into tee, which the same Ctrl-C ended, would lose what the user must read.
void AlsoOnStandardError(const std::string& text);

// Once an interrupted run stops waiting: WhereLeft, or for a write or reboot still under way,
// CutShort, or when the console closed, that fastboot goes on with it.
std::string Ending(const WatchedRunner::Report& report, bool consoleClosed);

}  // namespace cli
