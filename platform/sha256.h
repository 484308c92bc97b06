// SHA-256 through the system's library: libgcrypt on Linux, CNG on Windows.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>

namespace platform {

using Sha256Digest = std::array<unsigned char, 32>;

// One digest over bytes fed in pieces. A failure of the library makes Finish answer nullopt;
// pieces fed after it are ignored.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* pData, std::size_t nSize);
    // The digest of everything fed; call once.
    std::optional<Sha256Digest> Finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
