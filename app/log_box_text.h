// Text of lines ended by '\n', as the log box takes it: CR LF between lines, none after the last.
#pragma once

#include <string>

#include "platform/cstring.h"

namespace app {

inline CString LogBoxText(const std::string& lines) {
    std::string text;
    for (char c : lines) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.resize(text.size() - 2);
    return text;
}

}  // namespace app
