// The claim's name and the words shown for its holder, the same on both platforms.
#pragma once

#include <string>

namespace platform {

std::string DeviceClaimName();
// What another holder said of itself, fit to be shown: its first line, printable characters
// only; words of our own when it said nothing.
std::string ShownHolder(const std::string& text);

}  // namespace platform
