// Writing the scratch image folder.
#include "tests/recovery/image_folder.h"

#include <fstream>

#include "fastboot/images.h"
#include "platform/sha256.h"
#include "tests/support/hex_text.h"

namespace testing_support {

namespace fs = std::filesystem;

// Builds a folder of known image files on disk for tests to check, alter or describe in a
// manifest. The constructor clears what an earlier run left and writes each image from Content,
// and the destructor removes the tree. Content depends on the name alone, so Line works out a
// digest without reading the file and still describes the first bytes after a test has rewritten
// the image.
std::string Content(const std::string& name) {
    std::string text;
    for (int line = 0; line < 200; ++line) {
        text += "sample " + name + " " + std::to_string(line) + "\n";
    }
    return text;
}

std::string HexSha256(const std::string& bytes) {
    platform::Sha256 sha;
    sha.Update(bytes.data(), bytes.size());
    // value() throws when no digest came back, so a failed hash never ends up as a manifest line.
    return HexText(sha.Finish().value());
}

ImageFolder::ImageFolder(const std::string& name) : m_root(fs::path(TAVIK_SCRATCH_DIR) / name) {
    fs::remove_all(m_root);
    // This makes the root and the images folder on the way; an ofstream creates no folders, so it
    // comes before the first Write.
    fs::create_directories(Images() / "bl");
    for (const std::string& image : Names()) Write(image, Content(image));
}

ImageFolder::~ImageFolder() {
    // With an error code remove_all reports a failed delete there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

std::string ImageFolder::Folder() const {
    const std::u8string text = m_root.u8string();
    return std::string(text.begin(), text.end());
}

std::vector<std::string> ImageFolder::Names() {
    std::vector<std::string> names;
    for (const char* image : fastboot::kAllImages) {
        names.push_back(fastboot::SlashedImageName(image));
    }
    return names;
}

std::string ImageFolder::Line(const std::string& name, const std::string& separator) {
    return HexSha256(Content(name)) + separator + name + "\n";
}

std::string ImageFolder::AllLines() {
    std::string text;
    for (const std::string& name : Names()) text += Line(name);
    return text;
}

void ImageFolder::Write(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps the bytes as given; text mode on Windows would write \n as CR LF, and the
    // file would no longer match the digest from Line.
    std::ofstream(Images() / name, std::ios::binary | std::ios::trunc) << bytes;
}

void ImageFolder::Manifest(const std::string& text) const {
    std::ofstream(Images() / "SHA256SUMS", std::ios::binary | std::ios::trunc) << text;
}

}  // namespace testing_support
