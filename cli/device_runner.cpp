// Selecting one device by its USB path.
#include "cli/device_runner.h"

#include "cli/watched_runner.h"
#include "fastboot/device_listing.h"

namespace cli {

CString ListingOf(const CString& strLongListing, const std::string& usbPath) {
    for (const fastboot::ListedDevice& device : fastboot::ParseDeviceListing(strLongListing)) {
        if (device.usbPath == usbPath) {
            return CString((device.serial + "\tfastboot\n").c_str());
        }
    }
    return CString();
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
