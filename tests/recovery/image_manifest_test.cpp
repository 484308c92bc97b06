// Reading SHA256SUMS: what sha256sum writes is read, everything else makes the manifest invalid.
#include "recovery/image_manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/recovery/image_folder.h"
#include "tests/support/hex_text.h"

namespace {

// Feeds ReadManifest texts in many forms and compares the names it kept and the errors it gave
// with what is expected. The first table holds its sample manifests in the rows themselves, while
// the tool and recipe tests read theirs from fixture files. NearlyNamed is then asked about
// manifests that read without error, to find a name close to an image's. The digests themselves
// are compared only in the recipe test, against hashes of the sample images' content.
const std::string kHex = "5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03";
// Differs from kHex, so that in the duplicate row the repeated name comes with another digest.
const std::string kOtherHex = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

struct ManifestCase {
    const char* name;
    // A text with NUL bytes is built with its length, since a std::string made from a bare literal
    // would stop at the first one. Literals are split after an escape where the next character
    // would be taken into it: \0 followed by 5 would be a single octal escape, and \x7F followed
    // by E would go on as one hex escape.
    std::string text;
    std::vector<std::string> files;   // the names read, in order
    std::vector<std::string> errors;  // "line N: why"
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of its type. A
// failing row is then shown by its name instead of a dump of its bytes.
void PrintTo(const ManifestCase& c, std::ostream* out) { *out << c.name; }

class ManifestReaderTest : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestReaderTest, ReadsTheLinesOfSha256sum) {
    const ManifestCase& c = GetParam();
    const recovery::Manifest manifest = recovery::ReadManifest(c.text);
    std::vector<std::string> files;
    // List a new row's names in sorted order: the recipe test compares this same walk over digests
    // with a sorted list.
    for (const auto& [file, digest] : manifest.digests) files.push_back(file);
    std::vector<std::string> errors;
    for (const recovery::ManifestError& error : manifest.errors) {
        errors.push_back("line " + std::to_string(error.nLine) + ": " + error.why);
    }
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(errors, c.errors);
}

// One text covers a wrong digest, a wrong separator and a missing name alike: kHex.substr(1)
// leaves 63 digits and gets the same words as a tab after a full digest. The rows compare it
// letter for letter with what the reader gives.
const char* const kNotSha256sum =
    "not in sha256sum's form (64 hex digits, two spaces or a space and *, the file's name)";
// Expected for little-endian text without a byte order mark as well as for big-endian text with
// one. UTF-32 has an error of its own, although its mark FF FE 00 00 begins with the UTF-16 mark
// FF FE, so the longer mark has to be told apart first.
const char* const kUtf16 =
    "it is UTF-16 text, as Windows PowerShell's > and Out-File write it; write it as ASCII or "
    "UTF-8 (Set-Content -Encoding ASCII)";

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
        ManifestCase{"tagged_form", "SHA256 (a) = " + kHex + "\n", {"a"}, {}},
        ManifestCase{"tagged_name_with_parentheses", "SHA256 (a (1)) = " + kHex + "\n",
                     {"a (1)"}, {}},
        ManifestCase{"openssl_forms",
                     "SHA256(a)= " + kHex + "\nSHA2-256(bl/b)= " + kOtherHex + "\n",
                     {"a", "bl/b"},
                     {}},
        ManifestCase{"tagged_short_hex",
                     "SHA256 (a) = " + kHex.substr(2) + "\n",
                     {},
                     {"line 1: " + std::string(kNotSha256sum)}},
        ManifestCase{"utf8_byte_order_mark", "\xEF\xBB\xBF" + kHex + "  a\n", {"a"}, {}},
        ManifestCase{"escaped_line_of_another_file",
                     "\\" + kHex + "  notes\\\\today.txt\n" + kOtherHex + "  a\n",
                     {"a"},
                     {}},
        ManifestCase{"escaped_tagged_line", "\\SHA256 (x\\ny) = " + kHex + "\n", {}, {}},
        ManifestCase{"escaped_line_not_in_form",
                     "\\garbage\n",
                     {},
                     {"line 1: " + std::string(kNotSha256sum)}},
        ManifestCase{"utf16_without_mark",
                     std::string("5\0" "8\0" "9\0", 6),
                     {},
                     {"line 1: " + std::string(kUtf16)}},
        ManifestCase{"utf16_big_endian", "\xFE\xFF" + std::string("\0" "5", 2), {},
                     {"line 1: " + std::string(kUtf16)}},
        ManifestCase{"utf32",
                     std::string("\xFF\xFE\0\0" "5\0\0\0", 8),
                     {},
                     {"line 1: it is UTF-32 text; write it as ASCII or UTF-8"}},
        ManifestCase{"binary_names_its_line_once",
                     kHex + "  a\n" + kHex + "  b\n\x7F" "ELF\x02\x01\x01\n\x01\x02\n",
                     {},
                     {"line 3: it is not text (it holds the byte 0x7F); it must hold sha256sum's "
                      "lines"}},
        ManifestCase{"nul_byte",
                     kHex + "  a\n" + std::string("x\0y\n", 4),
                     {},
                     {"line 2: it is not text (it holds the byte 0x00); it must hold sha256sum's "
                      "lines"}},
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
        ManifestCase{"drive_after_a_dot",
                     kHex + "  ./b:/bl1.bin\n",
                     {},
                     {"line 1: the name ./b:/bl1.bin leaves the folder"}},
        ManifestCase{"backslash",
                     kHex + "  bl\\bl1.bin\n",
                     {},
                     {"line 1: the name bl\\bl1.bin has a \\ in it; names use / between folders"}},
        ManifestCase{"only_dots", kHex + "  ./\n", {}, {"line 1: it names no file"}}),
    [](const ::testing::TestParamInfo<ManifestCase>& info) {
        // This becomes part of the test's name, so a row's name has to be unique in its table and
        // made of letters, digits and underscores.
        return std::string(info.param.name);
    });

// What other tools write, as captured from them: each is one error naming the tool, or, for the
// recipe docs/manifest.md gives, the nine images.
struct ToolCase {
    const char* name;
    // The file's name within the manifests folder of the fixtures.
    const char* pszFixture;
    std::vector<std::string> errors;
};

void PrintTo(const ToolCase& c, std::ostream* out) { *out << c.name; }

std::string ManifestFixture(const std::string& name) {
    // Binary mode hands the captured bytes over unchanged, which matters for the CR LF line ends
    // and the UTF-16 text that these tests are about.
    std::ifstream file(std::string(TAVIK_FIXTURES_DIR) + "/manifests/" + name, std::ios::binary);
    // Without this a missing file would read as empty text, and the test would go on with a
    // manifest nobody wrote. GoogleTest reports the exception as a failure that names the fixture.
    if (!file) throw std::runtime_error("missing fixture " + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class OtherToolsTest : public ::testing::TestWithParam<ToolCase> {};

TEST_P(OtherToolsTest, AreNamedInOneLine) {
    const recovery::Manifest manifest = recovery::ReadManifest(ManifestFixture(GetParam().pszFixture));
    std::vector<std::string> errors;
    for (const recovery::ManifestError& error : manifest.errors) {
        errors.push_back("line " + std::to_string(error.nLine) + ": " + error.why);
    }
    // Comparing the whole list also fails a row when the reader goes on to complain about further
    // lines of the same output.
    EXPECT_EQ(errors, GetParam().errors);
    if (!errors.empty()) {
        // No name may be kept from a text that was refused as a whole, even if some of its lines
        // could be read.
        EXPECT_TRUE(manifest.digests.empty());
    }
}

// The rows that name a tool end with this advice. The UTF-16 row does not, because its own text
// already says how to write the file.
const char* const kHowToWrite =
    "write the lines as sha256sum does (fastboot_images/README.txt shows how)";

INSTANTIATE_TEST_SUITE_P(
    Manifest, OtherToolsTest,
    ::testing::Values(
        ToolCase{"get_filehash_table", "get-filehash-table.txt",
                 {"line 2: this looks like PowerShell's Get-FileHash output; " +
                  std::string(kHowToWrite)}},
        ToolCase{"get_filehash_list", "get-filehash-list.txt",
                 {"line 4: this looks like PowerShell's Get-FileHash output; " +
                  std::string(kHowToWrite)}},
        ToolCase{"certutil", "certutil-hashfile.txt",
                 {"line 1: this looks like certutil -hashfile's output; " +
                  std::string(kHowToWrite)}},
        ToolCase{"powershell5_redirect", "powershell5-redirect.txt",
                 {"line 1: " + std::string(kUtf16)}}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

TEST(ManifestRecipeTest, TheReadmesPowerShellLinesNameTheNineImages) {
    const recovery::Manifest manifest =
        recovery::ReadManifest(ManifestFixture("powershell-recipe.txt"));
    EXPECT_EQ(manifest.errors.size(), 0u);
    std::vector<std::string> files;
    for (const auto& [file, digest] : manifest.digests) files.push_back(file);
    std::vector<std::string> nine = testing_support::ImageFolder::Names();
    // Names gives the run's order, which is not alphabetical: u-boot_recover_partition_ver.bin is
    // flashed first but sorts last.
    std::sort(nine.begin(), nine.end());
    EXPECT_EQ(files, nine);
    for (const std::string& name : nine) {
        // Stops here with the name if it is absent, since at() below would throw without saying
        // which one.
        ASSERT_EQ(manifest.digests.count(name), 1u) << name;
        // The fixture's digests have to be those of the bytes Content makes, so a change to
        // Content or to the image names needs the recipe's output captured again.
        EXPECT_EQ(testing_support::HexSha256(testing_support::Content(name)),
                  testing_support::HexText(manifest.digests.at(name)))
            << name;
    }
}

// Names that a user means as an image's but that differ from it.
struct NearCase {
    const char* name;
    // What follows the digest, with the two spaces of the separator included. A blank or tab at
    // the end is part of the name, because the reader does not trim it.
    std::string line;
    // The close name as the manifest spells it, or nothing. An exact match gives nothing too,
    // since it is no near miss.
    std::optional<std::string> near;
};

void PrintTo(const NearCase& c, std::ostream* out) { *out << c.name; }

class NearlyNamedTest : public ::testing::TestWithParam<NearCase> {};

TEST_P(NearlyNamedTest, IsFoundForTheImage) {
    const recovery::Manifest manifest = recovery::ReadManifest(kHex + GetParam().line + "\n");
    // A line that failed to read would leave the manifest without its name, and the rows that
    // expect nothing would then pass for the wrong reason.
    ASSERT_EQ(manifest.errors.size(), 0u);
    EXPECT_EQ(recovery::NearlyNamed(manifest, "r58-kernel"), GetParam().near);
}

INSTANTIATE_TEST_SUITE_P(
    Manifest, NearlyNamedTest,
    ::testing::Values(NearCase{"trailing_blank", "  r58-kernel ", "r58-kernel "},
                      NearCase{"trailing_tab", "  r58-kernel\t", "r58-kernel\t"},
                      NearCase{"parent_folder", "  fastboot_images/r58-kernel",
                               "fastboot_images/r58-kernel"},
                      NearCase{"exact", "  r58-kernel", std::nullopt},
                      NearCase{"other_file", "  r58-ramdisk.img", std::nullopt}),
    [](const ::testing::TestParamInfo<NearCase>& info) { return std::string(info.param.name); });

}  // namespace
