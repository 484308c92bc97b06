// DeviceState in state/device.txt ("polls N", "reboots N", "back-after-poll N")
// and state/partitions.txt ("<partition> <bytes> <crc32 as 8 hex digits>").
#include "simulator/device_state.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "simulator/record_file.h"

namespace simulator {

std::string StateFolderName(const std::string& strUsbPath) {
    std::string name = strUsbPath;
    std::replace(name.begin(), name.end(), ':', '_');
    return name;
}

DeviceState DeviceState::Load(const std::filesystem::path& stateFolder) {
    DeviceState state;
    std::ifstream counters(stateFolder / "device.txt");
    for (std::string key; counters >> key;) {
        int value = 0;
        counters >> value;
        if (key == "polls") state.m_nPolls = value;
        if (key == "reboots") state.m_nReboots = value;
        if (key == "back-after-poll") state.m_nBackAfterPoll = value;
    }
    std::ifstream partitions(stateFolder / "partitions.txt");
    std::string name;
    StoredImage image;
    while (partitions >> name >> image.nBytes >> std::hex >> image.nCrc32 >> std::dec) {
        state.m_partitions[name] = image;
    }
    return state;
}

std::string DeviceState::Save(const std::filesystem::path& stateFolder) const {
    std::ostringstream counters;
    counters << "polls " << m_nPolls << "\nreboots " << m_nReboots << "\nback-after-poll "
             << m_nBackAfterPoll << "\n";
    std::ostringstream partitions;
    for (const auto& [name, image] : m_partitions) {
        partitions << name << ' ' << image.nBytes << ' ' << std::hex << std::setw(8)
                   << std::setfill('0') << image.nCrc32 << std::dec << "\n";
    }
    std::string error = MakeRecordFolder(stateFolder);
    if (error.empty()) error = WriteRecord(stateFolder / "device.txt", counters.str());
    if (error.empty()) error = WriteRecord(stateFolder / "partitions.txt", partitions.str());
    return error;
}

bool DeviceState::Poll(int nAbsentAtStart) {
    ++m_nPolls;
    return m_nPolls > nAbsentAtStart && m_nPolls > m_nBackAfterPoll;
}

void DeviceState::Reboot(int nPolls) {
    ++m_nReboots;
    m_nBackAfterPoll = m_nPolls + nPolls;
}

void DeviceState::Store(const std::string& strPartition, StoredImage image) {
    m_partitions[strPartition] = image;
}

}  // namespace simulator
