/*
 * Converts between UTF-8 and UTF-16 by asking the system twice: once for the length, once for the
 * text. Both WideFromUtf8 forms share Convert and differ in whether invalid bytes are refused or
 * replaced.
 */
#include "platform/wide_text_win32.h"

#include <windows.h>

namespace platform {
namespace {

bool Convert(std::string_view text, DWORD flags, std::wstring& wide) {
    wide.clear();
    // The system call rejects a length of zero, so empty text would otherwise look like a failure.
    if (text.empty()) return true;
    // The explicit length means no terminator is counted: the two bytes C3 A9 give a size of 1.
    const int size =
        MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return false;
    wide.resize(static_cast<std::size_t>(size));
    return MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()),
                               wide.data(), size) == size;
}

}  // namespace

bool WideFromUtf8(std::string_view text, std::wstring& wide) {
    return Convert(text, MB_ERR_INVALID_CHARS, wide);
}

std::wstring WideFromUtf8(std::string_view text) {
    std::wstring wide;
    Convert(text, 0, wide);
    return wide;
}

// Empty input and a failed measurement both give an empty string.
std::string NarrowFromWide(std::wstring_view wide, unsigned codePage) {
    if (wide.empty()) return {};
    const int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
    return text;
}

}  // namespace platform
