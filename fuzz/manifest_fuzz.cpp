// The images' manifest, SHA256SUMS: no crash, no accepted name that leaves the images folder,
// each accepted line written back as sha256sum writes it reads the same, and every error
// names a line of the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/property.h"
#include "recovery/image_manifest.h"

namespace {

using fuzz::Require;

std::string Hex(const platform::Sha256Digest& digest) {
    std::string hex;
    char pair[3];
    for (const unsigned char byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

bool StaysInside(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const recovery::Manifest manifest = recovery::ReadManifest(text);
    const int nLines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const recovery::ManifestError& error : manifest.errors) {
        Require(error.nLine >= 1 && error.nLine <= nLines, "an error names a line of the text");
        Require(!error.why.empty(), "an error says why");
    }
    for (const auto& [name, digest] : manifest.digests) {
        Require(StaysInside(name), "an accepted name stays inside the images folder");
        // CR LF: a name may end in a CR of its own, which a bare LF would leave to be cut.
        const recovery::Manifest again = recovery::ReadManifest(Hex(digest) + "  " + name + "\r\n");
        Require(again.errors.empty() && again.digests.size() == 1 &&
                    again.digests.begin()->first == name && again.digests.begin()->second == digest,
                "a digest written back reads the same");
    }
    return 0;
}
