// A scratch work folder whose fastboot_images/ holds the nine images, each with content of its
// own, and the manifest a test writes for them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// The bytes an image is first written with.
std::string Content(const std::string& name);
// Lower-case hex, as sha256sum prints it.
std::string HexSha256(const std::string& bytes);

class ImageFolder {
  public:
    // Under the tests' scratch folder, by a name of the test's own.
    explicit ImageFolder(const std::string& name);
    ~ImageFolder();
    ImageFolder(const ImageFolder&) = delete;
    ImageFolder& operator=(const ImageFolder&) = delete;

    // The nine images as manifests name them ("bl/bl1.bin"), in the run's order.
    static std::vector<std::string> Names();
    // sha256sum's line for an image as first written.
    static std::string Line(const std::string& name, const std::string& separator = "  ");
    // The lines of all nine, as `sha256sum` over them writes them.
    static std::string AllLines();

    const std::filesystem::path& Root() const { return m_root; }
    // Root() in UTF-8, as the image check takes its work folder.
    std::string Folder() const;
    std::filesystem::path Images() const { return m_root / "fastboot_images"; }
    void Write(const std::string& name, const std::string& bytes) const;
    void Manifest(const std::string& text) const;

  private:
    std::filesystem::path m_root;
};

}  // namespace testing_support
