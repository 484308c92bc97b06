// CRC-32 (IEEE 802.3, as zip and PNG use it) of what a partition was sent.
// Recorded in the device state so that tests can prove which bytes arrived.
#pragma once

#include <cstdint>
#include <string_view>

namespace simulator {

std::uint32_t Crc32(std::string_view bytes);

}  // namespace simulator
