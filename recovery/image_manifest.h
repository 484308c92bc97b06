// The manifest of an image set, fastboot_images/SHA256SUMS, as sha256sum writes it and
// `sha256sum -c` reads it: "<64 hex digits>  <name>" (or " *<name>"), one file a line.
#pragma once

#include <map>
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

// Reads a manifest's text. Line ends may be LF or CR LF; empty lines and lines that begin with
// "#" are skipped, as `sha256sum -c` skips them. A line of another form, a name given twice or
// a name that leaves the folder ("..", an absolute path, a drive, a backslash) is an error.
// "./" parts are dropped, so "./bl/bl1.bin" names bl/bl1.bin.
Manifest ReadManifest(std::string_view text);

}  // namespace recovery
