// The runner's exit statuses.
#pragma once

namespace cli {

inline constexpr int kExitCompleted = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoDevice = 3;
inline constexpr int kExitCheckFailed = 4;
// The images do not match their manifest, or it is invalid: nothing was sent to the device.
inline constexpr int kExitImagesNotVerified = 6;
inline constexpr int kExitInterrupted = 130;

}  // namespace cli
