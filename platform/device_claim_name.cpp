// What both platforms share of the claim: its name, and what is shown of another holder.
#include "platform/device_claim_name.h"

#include <cstdlib>

namespace platform {

std::string DeviceClaimName() {
    const char* pszSeam = std::getenv("TAVIK_DEVICE_CLAIM");
    return std::string("tavik-recovery-devices") + (pszSeam && *pszSeam ? "-" : "") +
           (pszSeam ? pszSeam : "");
}

std::string ShownHolder(const std::string& text) {
    // Anyone on the machine may answer in the holder's place: no byte of it may steer a
    // terminal.
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n') break;
        if (byte >= 0x20 && byte != 0x7F) shown += c;
        if (shown.size() >= 300) break;
    }
    return shown.empty() ? "another program that cannot be named" : shown;
}

}  // namespace platform
