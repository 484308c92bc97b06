// Reading SHA256SUMS: what sha256sum writes is read, everything else makes the manifest invalid.
#include "recovery/image_manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kHex = "5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03";
const std::string kOtherHex = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

struct ManifestCase {
    const char* name;
    std::string text;
    std::vector<std::string> files;   // the names read, in order
    std::vector<std::string> errors;  // "line N: why"
};

void PrintTo(const ManifestCase& c, std::ostream* out) { *out << c.name; }

class ManifestReaderTest : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestReaderTest, ReadsTheLinesOfSha256sum) {
    const ManifestCase& c = GetParam();
    const recovery::Manifest manifest = recovery::ReadManifest(c.text);
    std::vector<std::string> files;
    for (const auto& [file, digest] : manifest.digests) files.push_back(file);
    std::vector<std::string> errors;
    for (const recovery::ManifestError& error : manifest.errors) {
        errors.push_back("line " + std::to_string(error.nLine) + ": " + error.why);
    }
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(errors, c.errors);
}

const char* const kNotSha256sum =
    "not in sha256sum's form (64 hex digits, two spaces or a space and *, the file's name)";

INSTANTIATE_TEST_SUITE_P(
    Lines, ManifestReaderTest,
    ::testing::Values(
        ManifestCase{"two_spaces", kHex + "  bl/bl1.bin\n", {"bl/bl1.bin"}, {}},
        ManifestCase{"space_and_star", kHex + " *bl/bl1.bin\n", {"bl/bl1.bin"}, {}},
        ManifestCase{"crlf",
                     kHex + "  r58-kernel\r\n" + kOtherHex + "  u-boot.bin\r\n",
                     {"r58-kernel", "u-boot.bin"},
                     {}},
        ManifestCase{"no_last_line_end", kHex + "  r58-kernel", {"r58-kernel"}, {}},
        ManifestCase{"capital_hex",
                     "5891B5B522D5DF086D0FF0B110FBD9D21BB4FC7163AF34D08286A2E846F6BE03  a\n",
                     {"a"},
                     {}},
        ManifestCase{"blank_lines_and_comments",
                     "# made by sha256sum\n\n" + kHex + "  a\r\n\r\n",
                     {"a"},
                     {}},
        ManifestCase{"dot_parts", kHex + "  ./bl//bl1.bin\n", {"bl/bl1.bin"}, {}},
        ManifestCase{"name_kept_whole", kHex + "  my image.bin \n", {"my image.bin "}, {}},
        ManifestCase{
            "short_hex", kHex.substr(1) + "  a\n", {}, {"line 1: " + std::string(kNotSha256sum)}},
        ManifestCase{"not_hex",
                     "g" + kHex.substr(1) + "  a\n",
                     {},
                     {"line 1: " + std::string(kNotSha256sum)}},
        ManifestCase{"one_space", kHex + " a\n", {}, {"line 1: " + std::string(kNotSha256sum)}},
        ManifestCase{"tab", kHex + "\ta\n", {}, {"line 1: " + std::string(kNotSha256sum)}},
        ManifestCase{
            "leading_space", " " + kHex + "  a\n", {}, {"line 1: " + std::string(kNotSha256sum)}},
        ManifestCase{"no_name", kHex + "  \n", {}, {"line 1: " + std::string(kNotSha256sum)}},
        ManifestCase{"tagged_form",
                     "SHA256 (a) = " + kHex + "\n",
                     {},
                     {"line 1: " + std::string(kNotSha256sum)}},
        ManifestCase{"malformed_among_good",
                     kHex + "  a\ngarbage\n" + kHex + "  b\n",
                     {"a", "b"},
                     {"line 2: " + std::string(kNotSha256sum)}},
        ManifestCase{
            "duplicate",
            kHex + "  bl/bl1.bin\n" + kOtherHex + "  u-boot.bin\n" + kOtherHex + "  ./bl/bl1.bin\n",
            {"bl/bl1.bin", "u-boot.bin"},
            {"line 3: bl/bl1.bin is named a second time (first on line 1)"}},
        ManifestCase{"dot_dot",
                     kHex + "  ../r58-kernel\n",
                     {},
                     {"line 1: the name ../r58-kernel leaves the folder"}},
        ManifestCase{"dot_dot_inside",
                     kHex + "  bl/../../bl1.bin\n",
                     {},
                     {"line 1: the name bl/../../bl1.bin leaves the folder"}},
        ManifestCase{"absolute",
                     kHex + "  /etc/r58-kernel\n",
                     {},
                     {"line 1: the name /etc/r58-kernel leaves the folder"}},
        ManifestCase{"drive",
                     kHex + " *C:/r58-kernel\n",
                     {},
                     {"line 1: the name C:/r58-kernel leaves the folder"}},
        ManifestCase{"backslash",
                     kHex + "  bl\\bl1.bin\n",
                     {},
                     {"line 1: the name bl\\bl1.bin has a \\ in it; names use / between folders"}},
        ManifestCase{"only_dots", kHex + "  ./\n", {}, {"line 1: it names no file"}}),
    [](const ::testing::TestParamInfo<ManifestCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
