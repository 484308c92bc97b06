// The manifest of an image set, fastboot_images/SHA256SUMS, as sha256sum writes it and
// `sha256sum -c` reads it: "<64 hex digits>  <name>" (or " *<name>", or the tagged
// "SHA256 (<name>) = <64 hex digits>"), one file a line.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sha256.h"

namespace recovery {

inline constexpr const char* kManifestName = "SHA256SUMS";

struct ManifestError {
    int nLine = 0;  // counted from 1
    std::string why;
};

struct Manifest {
    // By the file's name inside the images folder, "/" between its parts ("bl/bl1.bin").
    std::map<std::string, platform::Sha256Digest> digests;
    // Every line that makes the manifest invalid; none when it is valid.
    std::vector<ManifestError> errors;
};

// Reads a manifest's text, in ASCII or UTF-8 (a byte-order mark is skipped). Line ends may be
// LF or CR LF; empty lines and lines that begin with "#" are skipped, as `sha256sum -c` skips
// them, and so are lines that sha256sum escaped (names with a \ or a line end, never an
// image's). Lines are read in sha256sum's form and in its and openssl's tagged forms. A line of
// another form, a name given twice or a name that leaves the folder ("..", an absolute path, a
// drive, a backslash) is an error. Text in another encoding, text that is not text at all, and
// the output of another tool (PowerShell's Get-FileHash, certutil) are one error each, naming
// what they are. "./" parts are dropped, so "./bl/bl1.bin" names bl/bl1.bin.
Manifest ReadManifest(std::string_view text);

// The name in manifest that means image but differs from it, by blanks around it or by the
// images folder's name before it; nothing when there is none.
std::optional<std::string> NearlyNamed(const Manifest& manifest, const std::string& image);

}  // namespace recovery
