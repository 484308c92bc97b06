// SHA-256 by the system's CNG: a hash object of the SHA-256 provider, fed piece by piece.
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <vector>

#include "platform/sha256.h"

namespace platform {

struct Sha256::Impl {
    BCRYPT_ALG_HANDLE hAlgorithm = nullptr;
    BCRYPT_HASH_HANDLE hHash = nullptr;
    std::vector<UCHAR> object;  // the hash object's memory, which CNG leaves to the caller
    bool ok = false;

    Impl() {
        DWORD nObject = 0;
        ULONG nWritten = 0;
        ok = BCRYPT_SUCCESS(
                 ::BCryptOpenAlgorithmProvider(&hAlgorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
             BCRYPT_SUCCESS(::BCryptGetProperty(hAlgorithm, BCRYPT_OBJECT_LENGTH,
                                                reinterpret_cast<PUCHAR>(&nObject), sizeof(nObject),
                                                &nWritten, 0));
        if (!ok) return;
        object.resize(nObject);
        ok = BCRYPT_SUCCESS(
            ::BCryptCreateHash(hAlgorithm, &hHash, object.data(), nObject, nullptr, 0, 0));
    }
    ~Impl() {
        if (hHash) ::BCryptDestroyHash(hHash);
        if (hAlgorithm) ::BCryptCloseAlgorithmProvider(hAlgorithm, 0);
    }
};

Sha256::Sha256() : m_impl(std::make_unique<Impl>()) {}
Sha256::~Sha256() = default;

void Sha256::Update(const void* pData, std::size_t nSize) {
    // CNG takes at most a ULONG's worth at a time.
    auto* pBytes = static_cast<UCHAR*>(const_cast<void*>(pData));
    while (m_impl->ok && nSize > 0) {
        const ULONG nPiece = static_cast<ULONG>(std::min<std::size_t>(nSize, 1u << 30));
        m_impl->ok = BCRYPT_SUCCESS(::BCryptHashData(m_impl->hHash, pBytes, nPiece, 0));
        pBytes += nPiece;
        nSize -= nPiece;
    }
}

std::optional<Sha256Digest> Sha256::Finish() {
    Sha256Digest digest{};
    const bool ok = m_impl->ok && BCRYPT_SUCCESS(::BCryptFinishHash(m_impl->hHash, digest.data(),
                                                                    digest.size(), 0));
    m_impl->ok = false;
    if (!ok) return std::nullopt;
    return digest;
}

}  // namespace platform
