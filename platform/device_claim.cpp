// What both platforms share of the claim: its name, its holder's words, one claim a process.
#include "platform/take_claim.h"

#include <cstdlib>
#include <mutex>

#include "platform/device_claim.h"

namespace platform {

namespace {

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

std::mutex g_lock;
bool g_claimed = false;

}  // namespace

bool ClaimDevices(const std::string& strProgram, std::string& strOther) {
    const std::lock_guard<std::mutex> lock(g_lock);
    if (g_claimed) return true;
    std::string said;
    if (!TakeClaim(DeviceClaimName(), strProgram + " in " + WorkingFolder(), said)) {
        strOther = ShownHolder(said);
        return false;
    }
    g_claimed = true;
    return true;
}

}  // namespace platform
