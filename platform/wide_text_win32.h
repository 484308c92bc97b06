// Text between the UTF-8 we keep everywhere and the UTF-16 of the system's wide calls.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// False, with GetLastError() set, when text is not UTF-8: a path must never reach the
// system with a byte turned into another character.
bool WideFromUtf8(std::string_view text, std::wstring& wide);

// For words only shown or compared: a stray byte becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);

// UTF-8 unless codePage names another (a console's, or the ANSI one for files and pipes).
std::string NarrowFromWide(std::wstring_view wide, unsigned codePage = 65001 /* CP_UTF8 */);

}  // namespace platform
