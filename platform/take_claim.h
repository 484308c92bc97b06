// The claim as each platform takes it, under the name and with the words that both share.
#pragma once

#include <string>

namespace platform {

// Takes the claim called strName, telling whoever asks strHolder; true when taken, or when the
// system offers no way to take one. False when another holds it: strOther then holds what
// that one said of itself, as it said it.
bool TakeClaim(const std::string& strName, const std::string& strHolder, std::string& strOther);
// The folder this process works in, as shown to others.
std::string WorkingFolder();

}  // namespace platform
