// DeviceState in state/device.txt ("polls N", "reboots N", "back-after-poll N")
// and state/partitions.txt ("<partition> <bytes> <crc32 as 8 hex digits>").
#include "simulator/device_state.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <optional>
#include <sstream>

#include "simulator/record_file.h"

namespace simulator {

// "usb:1-2" becomes "usb_1-2"; a path without a colon comes back unchanged.
std::string StateFolderName(const std::string& strUsbPath) {
    std::string name = strUsbPath;
    std::replace(name.begin(), name.end(), ':', '_');
    return name;
}

namespace {

// The file's text, or nothing when it cannot be read.
std::optional<std::string> TextOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

DeviceState DeviceState::Load(const std::filesystem::path& stateFolder) {
    DeviceState state;
    // The raw texts are kept beside the parsed values so that Save can tell whether anything
    // changed. A missing file stays nullopt, which equals no string, so Save creates it even for a
    // fresh device.
    state.m_loadedCounters = TextOf(stateFolder / "device.txt");
    state.m_loadedPartitions = TextOf(stateFolder / "partitions.txt");
    std::istringstream counters(state.m_loadedCounters.value_or(""));
    // Keys may come in any order, an unknown one is skipped with its number, and an absent one
    // keeps its default. A value that is no number reads as 0 and ends the loop, since the failed
    // stream yields no further key.
    for (std::string key; counters >> key;) {
        std::int64_t value = 0;
        counters >> value;
        if (key == "polls") state.m_nPolls = static_cast<int>(value);
        if (key == "reboots") state.m_nReboots = static_cast<int>(value);
        if (key == "back-after-poll") state.m_nBackAfterPoll = static_cast<int>(value);
        if (key == "plugged-at-ms") state.m_nPluggedAtMs = value;
        if (key == "gone-at-ms") state.m_nGoneAtMs = value;
        if (key == "replugs") state.m_nReplugs = static_cast<int>(value);
    }
    std::istringstream partitions(state.m_loadedPartitions.value_or(""));
    std::string name;
    StoredImage image;
    // Only the checksum is hexadecimal; without std::dec the next line's byte count would be read
    // as hex too. The first malformed line ends the reading and the entries before it stay.
    while (partitions >> name >> image.nBytes >> std::hex >> image.nCrc32 >> std::dec) {
        state.m_partitions[name] = image;
    }
    return state;
}

std::string DeviceState::Save(const std::filesystem::path& stateFolder) const {
    std::ostringstream counters;
    counters << "polls " << m_nPolls << "\nreboots " << m_nReboots << "\nback-after-poll "
             << m_nBackAfterPoll << "\nplugged-at-ms " << m_nPluggedAtMs << "\ngone-at-ms "
             << m_nGoneAtMs << "\nreplugs " << m_nReplugs << "\n";
    std::ostringstream partitions;
    // The map iterates in name order, so equal contents always give equal text, which the
    // comparison below relies on.
    for (const auto& [name, image] : m_partitions) {
        partitions << name << ' ' << image.nBytes << ' ' << std::hex << std::setw(8)
                   << std::setfill('0') << image.nCrc32 << std::dec << "\n";
    }
    // A file is written only when its text changed: a listing's call, with every device
    // locked, writes each device's counters and leaves its partitions alone.
    std::string error = MakeRecordFolder(stateFolder);
    if (error.empty() && m_loadedCounters != counters.str()) {
        error = WriteRecord(stateFolder / "device.txt", counters.str());
    }
    if (error.empty() && m_loadedPartitions != partitions.str()) {
        error = WriteRecord(stateFolder / "partitions.txt", partitions.str());
    }
    return error;
}

DeviceState::Presence DeviceState::Poll(const DeviceScenario& scenario, std::int64_t nowMs) {
    // A negative number of seconds switches the event off; 1.5 means at least 1500 ms since the
    // given time.
    const auto after = [nowMs](std::int64_t since, double seconds) {
        return seconds >= 0 && nowMs - since >= static_cast<std::int64_t>(seconds * 1000);
    };
    if (m_nPluggedAtMs == 0) m_nPluggedAtMs = nowMs;
    // With replugSeconds at 0, a device that goes here is replaced within this same poll.
    if (m_nGoneAtMs == 0 && after(m_nPluggedAtMs, scenario.unplugSeconds)) m_nGoneAtMs = nowMs;
    const bool bReplugsLeft = scenario.nReplugs < 0 || m_nReplugs < scenario.nReplugs;
    if (m_nGoneAtMs != 0 && bReplugsLeft && after(m_nGoneAtMs, scenario.replugSeconds)) {
        // Another device in the same port: nothing of the one before; the polls go on counting.
        const int nPolls = m_nPolls;
        const int nReplugs = m_nReplugs + 1;
        *this = DeviceState();
        m_nPolls = nPolls;
        m_nReplugs = nReplugs;
        m_nPluggedAtMs = nowMs;
    }
    ++m_nPolls;
    if (m_nGoneAtMs != 0 || m_nPolls <= scenario.nAbsentListings) return Presence::kAbsent;
    return m_nPolls > m_nBackAfterPoll ? Presence::kListed : Presence::kRebooting;
}

void DeviceState::Reboot(const DeviceScenario& scenario, std::int64_t nowMs) {
    ++m_nReboots;
    // A reboot after poll 5 with two absent listings gives 7: polls 6 and 7 report kRebooting,
    // poll 8 kListed.
    m_nBackAfterPoll = m_nPolls + scenario.nRebootAbsentListings;
    // The reboot count restarts with a replacement device, so each one goes at its own second
    // reboot.
    if (scenario.bStaysAway && m_nReboots >= 2 && m_nGoneAtMs == 0) m_nGoneAtMs = nowMs;
}

void DeviceState::Store(const std::string& strPartition, StoredImage image) {
    m_partitions[strPartition] = image;
}

}  // namespace simulator
