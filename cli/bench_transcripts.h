// Where the bench's transcripts go: --log names a folder, and each port has a file of its own
// in it.
#pragma once

#include <filesystem>
#include <string>

namespace cli {

// Makes the folder if need be; false, with why set to one line, when it cannot be one.
bool PrepareTranscriptFolder(const std::filesystem::path& folder, std::string& why);

// The transcript file of the device at usbPath, "usb:1-2" -> "usb_1-2.log": any byte after
// "usb:" other than a letter, digit, '.' or '-' is written "%XX", so each path has a file of its
// own and no name reaches outside the folder.
std::string TranscriptFileName(const std::string& usbPath);

}  // namespace cli
