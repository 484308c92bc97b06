// The installer choice: 64-bit Windows gets the 64-bit installer, anything else the 32-bit one.
// Portable, so the decision is tested without a 32-bit process.
#include "driver/installer_choice.h"

namespace driver {

const char* ChooseInstaller(bool b64BitProcess, std::optional<int> nIsWow64) {
    const bool b64BitWindows = b64BitProcess || nIsWow64.value_or(0) != 0;
    return b64BitWindows ? kInstaller64 : kInstaller32;
}

}  // namespace driver
