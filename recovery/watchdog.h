// The inactivity watchdog: releases Exit after 60 quiet seconds, reports failure after 240.
#pragma once

namespace recovery {

inline constexpr unsigned kWatchdogTickMs = 1000;
inline constexpr int kExitReleaseTicks = 60;
inline constexpr int kFailureTicks = 240;

// Counts idle seconds until the counter turns negative or a newer run begins.
// pParam is the run's heap ui::ThreadParams, which the thread frees after reading it.
unsigned WatchdogThreadProc(void* pParam);

}  // namespace recovery
