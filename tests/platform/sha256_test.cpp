// SHA-256 through the system's library: the standard's test vectors, fed whole and in pieces.
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/hex_text.h"

namespace {

// Hashes known messages through platform::Sha256 and compares the hex digests with the published
// ones. A fresh object takes each message for each piece size, so the way the bytes are split must
// not change the digest. The second test shows that an object answers once: Finish gives a digest
// the first time and nothing after that.
struct Vector {
    std::string message;
    const char* digest;
};

const std::vector<Vector> kVectors = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256Test, StandardVectorsWholeAndInPieces) {
    for (const Vector& vector : kVectors) {
        // Pieces of every size up to a block and past it, so no piece lines up with a block.
        for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{65},
                                  std::size_t{4097}}) {
            platform::Sha256 sha;
            // Piece 0 stands for the whole message in one Update. The empty message makes the step
            // 0 too, but the loop then has nothing to walk and ends at once, so Finish is called
            // with no Update before it.
            const std::size_t step = piece == 0 ? vector.message.size() : piece;
            for (std::size_t at = 0; at < vector.message.size(); at += step) {
                // The last piece is cut to what is left: a million bytes in pieces of 4097 end
                // with one of 332.
                sha.Update(vector.message.data() + at, std::min(step, vector.message.size() - at));
            }
            const auto digest = sha.Finish();
            ASSERT_TRUE(digest.has_value()) << "the system's SHA-256 failed";
            EXPECT_EQ(testing_support::HexText(*digest), vector.digest)
                << vector.message.size() << " bytes in pieces of " << piece;
        }
    }
}

TEST(Sha256Test, SecondFinishFailsInsteadOfAnsweringAnotherDigest) {
    platform::Sha256 sha;
    sha.Update("abc", 3);
    ASSERT_TRUE(sha.Finish().has_value());
    EXPECT_FALSE(sha.Finish().has_value());
}

}  // namespace
