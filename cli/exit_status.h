// The runner's exit statuses, and which one a session of runs ends with.
#pragma once

namespace cli {

inline constexpr int kExitCompleted = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoDevice = 3;
inline constexpr int kExitCheckFailed = 4;
// 5 is --install-udev-rule's "already in place".
// Every device completed, but a transcript could not be written whole.
inline constexpr int kExitLogIncomplete = 6;
// The images do not match their manifest, or it is invalid: nothing was sent to the device.
inline constexpr int kExitImagesNotVerified = 7;
// --all: no run failed, but a device was at a port and was not flashed (left alone, plugged in
// too soon after a completed one, or the completed one back).
inline constexpr int kExitNotFlashed = 8;
inline constexpr int kExitInterrupted = 130;

// How the runs of a single run or a bench ended.
struct RunsEnded {
    long failed = 0;            // failed, or given up at --wait
    bool imagesFailed = false;  // the images did not pass their check
    long notFlashed = 0;        // devices at a port that were not flashed
    long transcriptsCut = 0;    // transcripts that could not be written whole
};

// A failure comes first: the images' when they failed their check, since then nothing was
// sent to any device.
inline int ExitStatusOf(const RunsEnded& runs) {
    if (runs.failed > 0) return runs.imagesFailed ? kExitImagesNotVerified : kExitFailed;
    if (runs.notFlashed > 0) return kExitNotFlashed;
    return runs.transcriptsCut > 0 ? kExitLogIncomplete : kExitCompleted;
}

}  // namespace cli
