// One recovery run: device wait, the ten fastboot steps, and the success or failure end.
#pragma once

#include <memory>

#include "ui/run_state.h"

namespace recovery {

inline constexpr const char* kImagesFolder = ".\\fastboot_images\\";
inline constexpr const char* kExpectedDevice = "SMDKEXYNOS-";

// Result of RecoveryThreadProc.
inline constexpr unsigned kRunCompleted = 0;
inline constexpr unsigned kRunFailed = static_cast<unsigned>(-1);

// What Start does before the focus moves: arms the idle counter, disables Start and
// Install Driver and starts the worker. False when the worker could not be started.
bool StartRun(const std::shared_ptr<ui::RunState>& state);

// The worker. pParam is a heap ui::ThreadParams, handed on to the watchdog.
unsigned RecoveryThreadProc(void* pParam);

}  // namespace recovery
