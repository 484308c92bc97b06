// The run's sound cues and the busy-sound loop.
#pragma once

namespace recovery {

inline constexpr const char* kCueStart = ".\\sounds\\start.wav";
inline constexpr const char* kCueStep = ".\\sounds\\lvfin.wav";
inline constexpr const char* kCueFinish = ".\\sounds\\fin.wav";
inline constexpr const char* kCueFailure = ".\\sounds\\fail.wav";
inline constexpr const char* kCueBusy = ".\\sounds\\ing.wav";

inline constexpr unsigned kBusyPeriodMs = 2500;

// Plays the busy cue every kBusyPeriodMs while the run's busy flag is set, then stops all
// sound. pParam is a heap ui::ThreadParams, which the thread frees.
unsigned BusySoundThreadProc(void* pParam);

}  // namespace recovery
