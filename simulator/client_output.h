// The console texts of the two fastboot client generations the simulator reproduces.
// Each text is a printf format, written exactly as that client writes it.
#pragma once

#include <string>

#include "simulator/scenario.h"

namespace simulator {

struct ClientOutput {
    const char* pszBegin;           // an operation starts: "%s" is one of the messages below
    const char* pszOkay;            // the device accepted; "%7.3f" seconds
    const char* pszRefused;         // the device refused; "%s" is its reason
    const char* pszFinished;        // the closing line; "%.3f" seconds in all
    const char* pszRefusedClosing;  // the closing line after a refusal; null: pszFinished
    const char* pszRebooted;        // what follows the reboot message
    const char* pszCannotLoad;      // "%s" path, "%s" the system's reason
    const char* pszSending;         // "%s" partition, "%u" KB
    const char* pszSendingSparse;   // "%s" partition, "%u/%u" chunk, "%u" KB
    const char* pszWriting;         // "%s" partition
    const char* pszErasing;         // "%s" partition
    const char* pszRebooting;
    const char* pszNoPermissions;  // listed instead of the serial of a device the user may not open
    const char* pszWaiting;        // no device to open; "%s" what -s named, or "any device"
};

const ClientOutput& OutputOf(ClientStyle style);

// One device's line of a `devices` listing, with its state word ("fastboot", "offline", ...);
// bLong for `devices -l`, which adds the USB path.
std::string ListingLine(const std::string& strSerial, const std::string& strState,
                        const std::string& strUsbPath, bool bLong);

// printf into a std::string.
std::string Format(const char* pszFormat, ...);

}  // namespace simulator
