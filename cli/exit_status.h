// The runner's exit statuses.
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

}  // namespace cli
