// Which driver package installer matches the operating system.
// The installers are named relative to the current directory, without ".exe".
#pragma once

#include <optional>

namespace driver {

inline constexpr const char* kInstaller64 = "usb_driver\\DPInst_x64";
inline constexpr const char* kInstaller32 = "usb_driver\\DPInst_x32";

// The installer to start. b64BitProcess: this build is a 64-bit program, which runs only on
// 64-bit Windows. nIsWow64: the BOOL that IsWow64Process left, or nothing when the system lacks
// that function (then it is 32-bit Windows).
const char* ChooseInstaller(bool b64BitProcess, std::optional<int> nIsWow64);

}  // namespace driver
