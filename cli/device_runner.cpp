// Selecting one device by its USB path.
#include "cli/device_runner.h"

#include <algorithm>
#include <vector>

#include "cli/watched_runner.h"
#include "fastboot/device_listing.h"

namespace cli {

CString ListingOf(const CString& strLongListing, const std::string& usbPath) {
    const std::vector<fastboot::ListedDevice> devices =
        fastboot::ParseDeviceListing(strLongListing);
    const auto atPath = [&](const fastboot::ListedDevice& device) {
        return device.usbPath == usbPath;
    };
    // A port listed twice names no one device.
    if (std::count_if(devices.begin(), devices.end(), atPath) != 1) return CString();
    const auto device = std::find_if(devices.begin(), devices.end(), atPath);
    return CString((device->serial + "\tfastboot\n").c_str());
}

DeviceRunner::DeviceRunner(std::shared_ptr<fastboot::CommandRunner> inner, std::string usbPath)
    : m_inner(std::move(inner)), m_usbPath(std::move(usbPath)) {}

CString DeviceRunner::Run(const CString& strCommand, const CString& strArgument) {
    const std::string command = strCommand.str();
    const std::size_t program = command.find(' ');
    if (WatchedRunner::KindOf(command) == WatchedRunner::Kind::kPoll) {
        return ListingOf(m_inner->Run(CString((command + " -l").c_str()), strArgument), m_usbPath);
    }
    if (program == std::string::npos) return m_inner->Run(strCommand, strArgument);
    const std::string selected =
        command.substr(0, program) + " -s " + m_usbPath + command.substr(program);
    return m_inner->Run(CString(selected.c_str()), strArgument);
}

}  // namespace cli
