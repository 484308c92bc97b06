// Bytes as lower-case hex, as sha256sum prints a digest.
#pragma once

#include <cstdio>
#include <string>

namespace testing_support {

template <typename Bytes>
std::string HexText(const Bytes& bytes) {
    std::string hex;
    char pair[3];
    for (unsigned char byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

}  // namespace testing_support
