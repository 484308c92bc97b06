// Reading sha256sum's lines.
#include "recovery/image_manifest.h"

#include <optional>

namespace recovery {
namespace {

constexpr std::size_t kHexDigits = 64;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<platform::Sha256Digest> ParseDigest(std::string_view hex) {
    platform::Sha256Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int high = HexValue(hex[2 * i]);
        const int low = HexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        digest[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return digest;
}

// The name with "." parts and doubled separators dropped; an error text when it leaves the
// folder or is no name at all.
std::string Normalize(std::string_view name, std::string& error) {
    if (name.find('\\') != std::string_view::npos) {
        error = "the name " + std::string(name) + " has a \\ in it; names use / between folders";
        return {};
    }
    const bool drive = name.size() >= 2 && name[1] == ':';
    if (name.front() == '/' || drive) {
        error = "the name " + std::string(name) + " leaves the folder";
        return {};
    }
    std::string normal;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            error = "the name " + std::string(name) + " leaves the folder";
            return {};
        }
        if (!part.empty() && part != ".") {
            if (!normal.empty()) normal += '/';
            normal += part;
        }
        start = end + 1;
    }
    if (normal.empty()) error = "it names no file";
    return normal;
}

}  // namespace

Manifest ReadManifest(std::string_view text) {
    Manifest manifest;
    std::map<std::string, int> firstLine;
    int nLine = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++nLine;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        const auto fail = [&](std::string why) {
            manifest.errors.push_back({nLine, std::move(why)});
        };
        const bool shaped = line.size() > kHexDigits + 2 && (line.substr(kHexDigits, 2) == "  " ||
                                                             line.substr(kHexDigits, 2) == " *");
        const std::optional<platform::Sha256Digest> digest =
            shaped ? ParseDigest(line.substr(0, kHexDigits)) : std::nullopt;
        if (!digest) {
            fail(
                "not in sha256sum's form (64 hex digits, two spaces or a space and *, the file's "
                "name)");
            continue;
        }
        std::string error;
        const std::string name = Normalize(line.substr(kHexDigits + 2), error);
        if (!error.empty()) {
            fail(error);
            continue;
        }
        const auto [first, added] = firstLine.emplace(name, nLine);
        if (!added) {
            fail(name + " is named a second time (first on line " + std::to_string(first->second) +
                 ")");
            continue;
        }
        manifest.digests.emplace(name, *digest);
    }
    return manifest;
}

}  // namespace recovery
