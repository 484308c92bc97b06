// What the simulated device remembers between calls: its partitions and its counters.
// Kept as two small text files in state/, so a test or a person can read them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "simulator/scenario.h"

namespace simulator {

struct StoredImage {
    std::uint64_t nBytes = 0;
    std::uint32_t nCrc32 = 0;
    friend bool operator==(const StoredImage&, const StoredImage&) = default;
};

// The name of a device's state folder when there are several: its USB path with ':' made '_',
// as no Windows file name holds a ':'.
std::string StateFolderName(const std::string& strUsbPath);

class DeviceState {
  public:
    // Reads state/ under the simulator's folder; a missing state is a fresh device.
    static DeviceState Load(const std::filesystem::path& stateFolder);
    // Empty on success, else what could not be written.
    std::string Save(const std::filesystem::path& stateFolder) const;

    enum class Presence { kAbsent, kListed, kRebooting };
    // Counts one `devices` poll at nowMs (wall clock) and tells whether the device is present
    // in it, or one of the polls it misses after a reboot; a device gone longer than its
    // replug time is replaced by a fresh one first.
    Presence Poll(const DeviceScenario& scenario, std::int64_t nowMs);
    // Counts a reboot at nowMs; the device then misses the next nPolls polls, or for good
    // after its final reboot when it stays away.
    void Reboot(const DeviceScenario& scenario, std::int64_t nowMs);
    // Last write wins: the bytes now on the partition (an erase stores nothing).
    void Store(const std::string& strPartition, StoredImage image);

    int Polls() const { return m_nPolls; }
    int Reboots() const { return m_nReboots; }
    const std::map<std::string, StoredImage>& Partitions() const { return m_partitions; }

  private:
    int m_nPolls = 0;
    int m_nReboots = 0;
    // The device is absent up to and including this poll, after a reboot.
    int m_nBackAfterPoll = 0;
    // When the device in the port was plugged in, and when it went; 0: not yet.
    std::int64_t m_nPluggedAtMs = 0;
    std::int64_t m_nGoneAtMs = 0;
    int m_nReplugs = 0;  // fresh devices plugged into the port so far
    std::map<std::string, StoredImage> m_partitions;
    // The files' texts as loaded; none where a file was missing.
    std::optional<std::string> m_loadedCounters;
    std::optional<std::string> m_loadedPartitions;
};

}  // namespace simulator
