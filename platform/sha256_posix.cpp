// SHA-256 by OpenSSL's libcrypto, through its EVP digest calls.
#include <openssl/evp.h>

#include "platform/sha256.h"

namespace platform {

struct Sha256::Impl {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool ok = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
    ~Impl() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : m_impl(std::make_unique<Impl>()) {}
Sha256::~Sha256() = default;

void Sha256::Update(const void* pData, std::size_t nSize) {
    if (m_impl->ok) m_impl->ok = EVP_DigestUpdate(m_impl->context, pData, nSize) == 1;
}

std::optional<Sha256Digest> Sha256::Finish() {
    Sha256Digest digest{};
    unsigned int nLength = 0;
    if (!m_impl->ok || EVP_DigestFinal_ex(m_impl->context, digest.data(), &nLength) != 1 ||
        nLength != digest.size()) {
        m_impl->ok = false;
        return std::nullopt;
    }
    m_impl->ok = false;
    return digest;
}

}  // namespace platform
