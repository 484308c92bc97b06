// The checksum the device state records is the standard CRC-32, so anyone can recompute
// it for an image.
#include "simulator/checksum.h"

#include <gtest/gtest.h>

namespace {

TEST(Crc32, MatchesTheStandardCheckValues) {
    // The catalogued check value of CRC-32/ISO-HDLC, and the empty input.
    EXPECT_EQ(simulator::Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(simulator::Crc32(""), 0u);
}

TEST(Crc32, SeesEveryByteIncludingNul) {
    const std::string a("ab\0c", 4);
    const std::string b("ab\0d", 4);
    EXPECT_NE(simulator::Crc32(a), simulator::Crc32(b));
    EXPECT_NE(simulator::Crc32(a), simulator::Crc32("ab"));
}

}  // namespace
