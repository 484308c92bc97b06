// Reading the lines that sha256sum, `sha256sum --tag` and openssl write, and naming in words
// the forms and encodings that other tools write.
#include "recovery/image_manifest.h"

#include <optional>

namespace recovery {
namespace {

constexpr std::size_t kHexDigits = 64;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr const char* kHowToWrite = "write the lines as sha256sum does (fastboot_images/README.txt "
                                    "shows how)";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<platform::Sha256Digest> ParseDigest(std::string_view hex) {
    if (hex.size() != kHexDigits) return std::nullopt;
    platform::Sha256Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int high = HexValue(hex[2 * i]);
        const int low = HexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        digest[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return digest;
}

bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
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
    // "./C:/x" is C:/x once its "." is gone.
    if (normal.size() >= 2 && normal[1] == ':') {
        error = "the name " + std::string(name) + " leaves the folder";
        return {};
    }
    return normal;
}

// Why text cannot be read as lines at all, at its start: an encoding other than ASCII or UTF-8.
std::optional<std::string> ForeignEncoding(std::string_view text) {
    const auto starts = [&](std::string_view mark) { return StartsWith(text, mark); };
    if (starts(std::string_view("\xFF\xFE\0\0", 4)) || starts(std::string_view("\0\0\xFE\xFF", 4))) {
        return "it is UTF-32 text; write it as ASCII or UTF-8";
    }
    // Without a mark, the zero bytes beside the first ASCII letters tell UTF-16 too.
    const bool utf16 = starts("\xFF\xFE") || starts("\xFE\xFF") ||
                       (text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0'));
    if (utf16) {
        return "it is UTF-16 text, as Windows PowerShell's > and Out-File write it; write it as "
               "ASCII or UTF-8 (Set-Content -Encoding ASCII)";
    }
    return std::nullopt;
}

// A byte that no text holds, as the line it stands on and its value.
std::optional<ManifestError> NotText(std::string_view text) {
    int nLine = 1;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n') ++nLine;
        const bool control = byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\v' &&
                             byte != '\f' && byte != '\r';
        if (control || byte == 0x7F) {
            constexpr const char* kHex = "0123456789ABCDEF";
            const std::string why = std::string("it is not text (it holds the byte 0x") +
                                    kHex[byte >> 4] + kHex[byte & 0xF] +
                                    "); it must hold sha256sum's lines";
            return ManifestError{nLine, why};
        }
    }
    return std::nullopt;
}

// The whole manifest's form when a line shows it is another tool's output rather than lines to
// read one by one.
std::optional<std::string> OtherToolsForm(std::string_view line) {
    const std::string_view trimmed = Trimmed(line);
    const bool table = StartsWith(trimmed, "Algorithm") && Contains(trimmed, "Hash") &&
                       Contains(trimmed, "Path");
    const bool row = StartsWith(trimmed, "SHA256 ") &&
                     ParseDigest(Trimmed(trimmed.substr(7)).substr(0, kHexDigits)).has_value();
    const bool list = StartsWith(trimmed, "Hash ") && Contains(trimmed, ":");
    if (table || row || list) {
        return "this looks like PowerShell's Get-FileHash output; " + std::string(kHowToWrite);
    }
    if (StartsWith(trimmed, "CertUtil:") || Contains(trimmed, " hash of ")) {
        return "this looks like certutil -hashfile's output; " + std::string(kHowToWrite);
    }
    return std::nullopt;
}

struct Line {
    std::optional<platform::Sha256Digest> digest;
    std::string_view name;
};

// "<hex>  <name>" or "<hex> *<name>", as sha256sum and `openssl dgst -r` write.
Line ReadPlain(std::string_view line) {
    if (line.size() <= kHexDigits + 2) return {};
    const std::string_view separator = line.substr(kHexDigits, 2);
    if (separator != "  " && separator != " *") return {};
    return {ParseDigest(line.substr(0, kHexDigits)), line.substr(kHexDigits + 2)};
}

// "SHA256 (<name>) = <hex>" as `sha256sum --tag` writes, "SHA256(<name>)= <hex>" and
// "SHA2-256(<name>)= <hex>" as openssl does.
Line ReadTagged(std::string_view line) {
    for (const std::string_view tag : {"SHA256 (", "SHA256(", "SHA2-256("}) {
        if (!StartsWith(line, tag) || line.size() < tag.size() + kHexDigits + 3) continue;
        const std::string_view hex = line.substr(line.size() - kHexDigits);
        std::string_view rest = line.substr(tag.size(), line.size() - tag.size() - kHexDigits);
        for (const std::string_view end : {") = ", ")= "}) {
            if (rest.size() > end.size() && rest.substr(rest.size() - end.size()) == end) {
                return {ParseDigest(hex), rest.substr(0, rest.size() - end.size())};
            }
        }
    }
    return {};
}

}  // namespace

Manifest ReadManifest(std::string_view text) {
    Manifest manifest;
    if (std::optional<std::string> encoding = ForeignEncoding(text)) {
        manifest.errors.push_back({1, std::move(*encoding)});
        return manifest;
    }
    if (StartsWith(text, kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
    if (std::optional<ManifestError> binary = NotText(text)) {
        manifest.errors.push_back(std::move(*binary));
        return manifest;
    }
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
        // sha256sum marks a line whose name it had to escape (a \ or a line end in it): no
        // image is named so, and the line is another file's.
        const bool escaped = line.front() == '\\';
        if (escaped) line.remove_prefix(1);
        Line read = ReadPlain(line);
        if (!read.digest) read = ReadTagged(line);
        if (read.digest && escaped) continue;
        if (!read.digest) {
            if (std::optional<std::string> form = OtherToolsForm(line)) {
                manifest.digests.clear();
                manifest.errors = {{nLine, std::move(*form)}};
                return manifest;
            }
            fail(
                "not in sha256sum's form (64 hex digits, two spaces or a space and *, the file's "
                "name)");
            continue;
        }
        std::string error;
        const std::string name = Normalize(read.name, error);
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
        manifest.digests.emplace(name, *read.digest);
    }
    return manifest;
}

std::optional<std::string> NearlyNamed(const Manifest& manifest, const std::string& image) {
    for (const auto& [name, digest] : manifest.digests) {
        if (name != image && Trimmed(name) == image) return name;
        if (name == "fastboot_images/" + image) return name;
    }
    return std::nullopt;
}

}  // namespace recovery
