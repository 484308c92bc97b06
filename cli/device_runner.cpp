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
    return CString((device->serial + "\t" + device->state + "\n").c_str());
}

DeviceRunner::DeviceRunner(std::shared_ptr<fastboot::CommandRunner> inner, std::string usbPath)
    : m_inner(std::move(inner)), m_usbPath(std::move(usbPath)) {}

std::string SelectedCommand(const std::string& command, const std::string& usbPath) {
    const std::size_t program = command.find(' ');
    if (program == std::string::npos) return command;
    return command.substr(0, program) + " -s " + usbPath + command.substr(program);
}

CString DeviceRunner::Run(const CString& strCommand, const CString& strArgument) {
    const std::string command = strCommand.str();
    if (WatchedRunner::KindOf(command) == WatchedRunner::Kind::kPoll) {
        return ListingOf(m_inner->Run(CString((command + " -l").c_str()), strArgument), m_usbPath);
    }
    return m_inner->Run(CString(SelectedCommand(command, m_usbPath).c_str()), strArgument);
}

}  // namespace cli
