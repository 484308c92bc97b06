// The two generations side by side: platform tools 29 and the older C client that vendors
// ship. Checked line by line against captured transcripts of both.
#include "simulator/client_output.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace simulator {
namespace {

constexpr ClientOutput kNewClient = {
    .pszBegin = "%-50s ",
    .pszOkay = "OKAY [%7.3fs]\n",
    .pszRefused = "FAILED (remote: '%s')\n",
    .pszFinished = "Finished. Total time: %.3fs\n",
    .pszRefusedClosing = "fastboot: error: Command failed\n",
    .pszRebooted = "OKAY [%7.3fs]\n",
    .pszCannotLoad = "fastboot: error: cannot load '%s': %s\n",
    .pszSending = "Sending '%s' (%u KB)",
    .pszSendingSparse = "Sending sparse '%s' %u/%u (%u KB)",
    .pszWriting = "Writing '%s'",
    .pszErasing = "Erasing '%s'",
    .pszRebooting = "Rebooting",
    .pszNoPermissions =
        "no permissions (user in plugdev group; are your udev rules wrong?); see "
        "[http://developer.android.com/tools/device.html]",
    .pszWaiting = "< waiting for %s >\n",
};

// This client names no reason for a missing file, still closes with "finished" after a
// refused write, and waits for "device" whatever -s named.
constexpr ClientOutput kOldClient = {
    .pszBegin = "%s...\n",
    .pszOkay = "OKAY [%7.3fs]\n",
    .pszRefused = "FAILED (remote: %s)\n",
    .pszFinished = "finished. total time: %.3fs\n",
    .pszRefusedClosing = nullptr,
    .pszRebooted = "\n",
    .pszCannotLoad = "error: cannot load '%s'\n",
    .pszSending = "sending '%s' (%u KB)",
    .pszSendingSparse = "sending sparse '%s' %u/%u (%u KB)",
    .pszWriting = "writing '%s'",
    .pszErasing = "erasing '%s'",
    .pszRebooting = "rebooting",
    .pszNoPermissions = "no permissions",
    .pszWaiting = "< waiting for device >\n",
};

}  // namespace

const ClientOutput& OutputOf(ClientStyle style) {
    return style == ClientStyle::kOld ? kOldClient : kNewClient;
}

// Both generations print the same layout; only the serial of a device without access differs.
std::string ListingLine(const std::string& strSerial, const std::string& strState,
                        const std::string& strUsbPath, bool bLong) {
    if (!bLong) return strSerial + "\t" + strState + "\n";
    return Format("%-22s ", strSerial.c_str()) + strState + " " + strUsbPath + "\n";
}

std::string Format(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    va_list measure;
    va_copy(measure, args);
    const int nLength = std::vsnprintf(nullptr, 0, pszFormat, measure);
    va_end(measure);
    std::vector<char> buffer(static_cast<std::size_t>(nLength > 0 ? nLength : 0) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), pszFormat, args);
    va_end(args);
    return std::string(buffer.data(), buffer.size() - 1);
}

}  // namespace simulator
