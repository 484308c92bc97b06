// A private user folder per test: the built simulator and the sample images, entered as the
// current directory, so commands run exactly as the program runs them in a user's folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "simulator/device_state.h"

namespace simulator_tests {

class SimulatorFolder {
  public:
    SimulatorFolder();
    // Leaves the folder; removes it unless the test failed, so a failure can be inspected.
    ~SimulatorFolder();
    SimulatorFolder(const SimulatorFolder&) = delete;
    SimulatorFolder& operator=(const SimulatorFolder&) = delete;

    const std::filesystem::path& Root() const { return m_root; }
    void WriteScenario(const std::string& strText) const;
    void RemoveImage(const std::string& strName) const;
    // The device's record of an image of the folder, as a flash of it should leave it.
    simulator::StoredImage Expected(const std::string& strImage) const;
    std::vector<std::string> CallLog() const;
    // The simulator's record of each hold that ran its course: "<target> <asked> <held>".
    std::vector<std::string> HoldRecords() const;
    simulator::DeviceState State() const;
    // The state of the device at strUsbPath, of a scenario with device sections.
    simulator::DeviceState State(const std::string& strUsbPath) const;

  private:
    std::filesystem::path m_root;
    std::filesystem::path m_previous;
};

class SimulatorTest : public ::testing::Test {
  protected:
    SimulatorFolder m_folder;
};

}  // namespace simulator_tests

namespace simulator {
// Readable failures for comparisons of recorded images.
void PrintTo(const StoredImage& image, std::ostream* out);
}  // namespace simulator
