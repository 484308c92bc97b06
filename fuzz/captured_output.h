// Bytes as fastboot's output reaches the readers: read from its pipe in chunks, each cut at
// its first NUL.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fastboot/command_runner.h"

namespace fuzz {

inline CString CapturedOutput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kReadSize = 100;  // RunCommand's buffer
    CString strOutput;
    for (std::size_t at = 0; at < size; at += kReadSize) {
        fastboot::AppendRead(strOutput, reinterpret_cast<const char*>(data) + at,
                             std::min(kReadSize, size - at));
    }
    return strOutput;
}

}  // namespace fuzz
