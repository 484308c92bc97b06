// Reading fastboot's device listing line by line: serial, USB path, and whether it may be opened.
// The short form is "SERIAL<TAB>fastboot"; `devices -l` pads the serial to 22 columns and adds
// the USB path, when the platform has one.
#pragma once

#include <string>
#include <vector>

#include "platform/cstring.h"

namespace fastboot {

struct ListedDevice {
    std::string serial;   // empty for a device the user may not open
    bool accessible;      // false where the client printed "no permissions ..." for the serial
    std::string usbPath;  // "usb:1-2"; empty in a short listing or where the platform has none
    // The state word: "fastboot" for a device in fastboot mode, else e.g. "offline",
    // "unauthorized", "recovery", "sideload" or "bootloader".
    std::string state = "fastboot";

    friend bool operator==(const ListedDevice&, const ListedDevice&) = default;
};

// The devices of a `devices` or `devices -l` listing of either client generation, in order.
std::vector<ListedDevice> ParseDeviceListing(const CString& strOutput);

// True when the listing names a device this user may not open.
bool ListsInaccessibleDevice(const CString& strOutput);

// True when a `devices` listing cleans to strSerial (see CleanDeviceList) and names one device
// alone, in fastboot mode: a second device, whatever its serial, never lets the listing pass
// for the first.
bool ListsOnly(const CString& strOutput, const CString& strSerial);

}  // namespace fastboot
