// SHA-256 by the system's CNG: a hash object of the SHA-256 provider, fed piece by piece.
// bcrypt comes from System32 on first use; without it every digest fails.
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <vector>

#include "platform/sha256.h"
#include "platform/system_library_win32.h"

namespace platform {
namespace {

// The pointer types are taken from the header's declarations; decltype does not call or link the
// functions, so the program needs no import of bcrypt.dll.
struct Cng {
    decltype(&::BCryptOpenAlgorithmProvider) pfnOpenAlgorithmProvider;
    decltype(&::BCryptGetProperty) pfnGetProperty;
    decltype(&::BCryptCreateHash) pfnCreateHash;
    decltype(&::BCryptHashData) pfnHashData;
    decltype(&::BCryptFinishHash) pfnFinishHash;
    decltype(&::BCryptDestroyHash) pfnDestroyHash;
    decltype(&::BCryptCloseAlgorithmProvider) pfnCloseAlgorithmProvider;

    bool Complete() const {
        return pfnOpenAlgorithmProvider && pfnGetProperty && pfnCreateHash && pfnHashData &&
               pfnFinishHash && pfnDestroyHash && pfnCloseAlgorithmProvider;
    }
};

template <typename Function>
Function Bcrypt(const char* pszName) {
    return SystemFunction<Function>(L"bcrypt.dll", pszName);
}

// Looked up once, on the first call, and kept for the process; a function not found then stays
// null. The initialisers must follow the order of Cng's fields.
const Cng& System() {
    static const Cng cng{
        Bcrypt<decltype(&::BCryptOpenAlgorithmProvider)>("BCryptOpenAlgorithmProvider"),
        Bcrypt<decltype(&::BCryptGetProperty)>("BCryptGetProperty"),
        Bcrypt<decltype(&::BCryptCreateHash)>("BCryptCreateHash"),
        Bcrypt<decltype(&::BCryptHashData)>("BCryptHashData"),
        Bcrypt<decltype(&::BCryptFinishHash)>("BCryptFinishHash"),
        Bcrypt<decltype(&::BCryptDestroyHash)>("BCryptDestroyHash"),
        Bcrypt<decltype(&::BCryptCloseAlgorithmProvider)>("BCryptCloseAlgorithmProvider")};
    return cng;
}

}  // namespace

// One running hash. ok is true only while every step so far has succeeded, and Update and Finish
// do nothing with CNG once it is false.
struct Sha256::Impl {
    BCRYPT_ALG_HANDLE hAlgorithm = nullptr;
    BCRYPT_HASH_HANDLE hHash = nullptr;
    std::vector<UCHAR> object;  // the hash object's memory, which CNG leaves to the caller
    bool ok = false;

    Impl() {
        const Cng& cng = System();
        DWORD nObject = 0;
        ULONG nWritten = 0;
        // The steps run in order and stop at the first failure: the functions must exist before
        // the provider opens, and the provider must be open to tell how large the hash object is.
        ok = cng.Complete() &&
             BCRYPT_SUCCESS(cng.pfnOpenAlgorithmProvider(&hAlgorithm, BCRYPT_SHA256_ALGORITHM,
                                                         nullptr, 0)) &&
             BCRYPT_SUCCESS(cng.pfnGetProperty(hAlgorithm, BCRYPT_OBJECT_LENGTH,
                                               reinterpret_cast<PUCHAR>(&nObject),
                                               sizeof(nObject), &nWritten, 0));
        if (!ok) return;
        // Sized once, before the hash is created: CNG works in this memory until the hash is
        // destroyed, so the vector must not be resized later.
        object.resize(nObject);
        ok = BCRYPT_SUCCESS(
            cng.pfnCreateHash(hAlgorithm, &hHash, object.data(), nObject, nullptr, 0, 0));
    }
    // The hash goes before its provider, and both before the vector's memory, since members are
    // destroyed after this body. A handle is non-null only if System() was complete, so the
    // function pointers are valid here.
    ~Impl() {
        if (hHash) System().pfnDestroyHash(hHash);
        if (hAlgorithm) System().pfnCloseAlgorithmProvider(hAlgorithm, 0);
    }
};

Sha256::Sha256() : m_impl(std::make_unique<Impl>()) {}
Sha256::~Sha256() = default;

void Sha256::Update(const void* pData, std::size_t nSize) {
    // CNG takes at most a ULONG's worth at a time.
    auto* pBytes = static_cast<UCHAR*>(const_cast<void*>(pData));
    while (m_impl->ok && nSize > 0) {
        // Pieces of at most 1073741824 bytes fit a ULONG. 2684354560 bytes go in three calls: two
        // full pieces, then 536870912.
        const ULONG nPiece = static_cast<ULONG>(std::min<std::size_t>(nSize, 1u << 30));
        m_impl->ok = BCRYPT_SUCCESS(System().pfnHashData(m_impl->hHash, pBytes, nPiece, 0));
        pBytes += nPiece;
        nSize -= nPiece;
    }
}

std::optional<Sha256Digest> Sha256::Finish() {
    Sha256Digest digest{};
    const bool ok = m_impl->ok && BCRYPT_SUCCESS(System().pfnFinishHash(
                                            m_impl->hHash, digest.data(), digest.size(), 0));
    // Finishing uses up the hash, so a second Finish gives nullopt and later Updates are ignored.
    m_impl->ok = false;
    if (!ok) return std::nullopt;
    return digest;
}

}  // namespace platform
