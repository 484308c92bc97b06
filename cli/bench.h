// The service bench (--all): every Tavik QM in fastboot mode recovered at once, each with the
// very run of a single device, and those plugged in later picked up too.
#pragma once

#include <string>

#include "cli/options.h"

namespace cli {

// Returns the exit status; leaves the process itself on Ctrl-C.
int RecoverAll(const Options& options);

// The transcript file of the device at usbPath, "usb:1-2" -> "usb_1-2.log": any byte after
// "usb:" other than a letter, digit, '.' or '-' is written "%XX", so each path has a file of its
// own and no name reaches outside the folder.
std::string TranscriptFileName(const std::string& usbPath);

}  // namespace cli
