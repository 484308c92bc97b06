// SHA-256 by libgcrypt, which sd-bus's libsystemd already brings into the process: libcrypto's
// providers cost the runner more memory at their first digest than the whole run needs
// otherwise.
#include <gcrypt.h>

#include <cstring>

#include "platform/sha256.h"

namespace platform {
namespace {

// The library's once-only set-up, as an application that keeps no secrets does it.
bool Initialized() {
    static const bool bReady = [] {
        if (!gcry_check_version(GCRYPT_VERSION)) return false;
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return bReady;
}

}  // namespace

struct Sha256::Impl {
    gcry_md_hd_t handle = nullptr;
    bool ok = Initialized() && gcry_md_open(&handle, GCRY_MD_SHA256, 0) == 0;
    ~Impl() { gcry_md_close(handle); }
};

Sha256::Sha256() : m_impl(std::make_unique<Impl>()) {}
Sha256::~Sha256() = default;

void Sha256::Update(const void* pData, std::size_t nSize) {
    if (m_impl->ok) gcry_md_write(m_impl->handle, pData, nSize);
}

std::optional<Sha256Digest> Sha256::Finish() {
    const unsigned char* pDigest =
        m_impl->ok ? gcry_md_read(m_impl->handle, GCRY_MD_SHA256) : nullptr;
    m_impl->ok = false;
    if (!pDigest) return std::nullopt;
    Sha256Digest digest{};
    std::memcpy(digest.data(), pDigest, digest.size());
    return digest;
}

}  // namespace platform
