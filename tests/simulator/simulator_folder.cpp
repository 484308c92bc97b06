// Building and removing the per-test user folder, and reading what the simulator left in
// it: the call log and the device state.
#include "tests/simulator/simulator_folder.h"

#include <fstream>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>

#include "simulator/checksum.h"

namespace simulator_tests {
namespace {

// Sets up a scratch user folder for a test, makes it the current directory while the object lives,
// and reads back what the simulator wrote there. A test writes its scenario, runs commands by
// relative path, then asks for logs or state. The current directory belongs to the whole process,
// so one object at a time can hold it.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file that cannot be opened reads as empty text and so gives no lines. A closing newline adds
// no empty entry: "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::filesystem::path& path) {
    std::istringstream text(ReadAll(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

}  // namespace

SimulatorFolder::SimulatorFolder() : m_previous(std::filesystem::current_path()) {
    namespace fs = std::filesystem;
    // Absolute before anything else: the build paths name the drive of the start folder.
    const fs::path simulator = fs::absolute(TAVIK_SIMULATOR);
    const fs::path images = fs::absolute(TAVIK_SAMPLE_IMAGES);
    // create_directories accepts a folder that exists, but copy_file does not overwrite, so a
    // repeated number ends in an exception and not in a shared folder.
    std::random_device random;
    m_root = fs::absolute(TAVIK_SCRATCH_DIR) / ("folder-" + std::to_string(random()));
    fs::create_directories(m_root / "fastboot");
    fs::copy_file(simulator, m_root / "fastboot" / simulator.filename());
    fs::copy(images, m_root / "fastboot_images", fs::copy_options::recursive);
    // Entered last, because a constructor that throws gets no destructor call to go back.
    fs::current_path(m_root);
}

SimulatorFolder::~SimulatorFolder() {
    // Windows will not delete a process's current directory, so it is left first.
    std::filesystem::current_path(m_previous);
    if (::testing::Test::HasFailure()) {
        std::cerr << "Kept the failed test's folder: " << m_root.string() << "\n";
        return;
    }
    // An exception leaving a destructor would end the test program, so a failed removal is
    // ignored.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

void SimulatorFolder::WriteScenario(const std::string& strText) const {
    std::ofstream(m_root / "fastboot" / "scenario.txt", std::ios::binary | std::ios::trunc)
        << strText;
}

// ASSERT_TRUE returns from this function only; the calling test goes on after a failure.
void SimulatorFolder::RemoveImage(const std::string& strName) const {
    ASSERT_TRUE(std::filesystem::remove(m_root / "fastboot_images" / strName)) << strName;
}

simulator::StoredImage SimulatorFolder::Expected(const std::string& strImage) const {
    const std::string bytes = ReadAll(m_root / "fastboot_images" / strImage);
    EXPECT_FALSE(bytes.empty()) << "no sample image " << strImage;
    return {bytes.size(), simulator::Crc32(bytes)};
}

std::vector<std::string> SimulatorFolder::CallLog() const {
    return Lines(m_root / "fastboot" / "calls.log");
}

std::vector<std::string> SimulatorFolder::HoldRecords() const {
    return Lines(m_root / "fastboot" / "holds.log");
}

simulator::DeviceState SimulatorFolder::State() const {
    return simulator::DeviceState::Load(m_root / "fastboot" / "state");
}

// The folder's name differs from the path: usb:1-2 is kept in state/usb_1-2.
simulator::DeviceState SimulatorFolder::State(const std::string& strUsbPath) const {
    return simulator::DeviceState::Load(m_root / "fastboot" / "state" /
                                        simulator::StateFolderName(strUsbPath));
}

}  // namespace simulator_tests

namespace simulator {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in StoredImage's
// namespace. A checksum of 0x1a2b prints as 00001a2b.
void PrintTo(const StoredImage& image, std::ostream* out) {
    *out << image.nBytes << " bytes, crc32 " << std::hex << std::setw(8) << std::setfill('0')
         << image.nCrc32 << std::dec;
}

}  // namespace simulator
