// Selecting one device by its USB path.
#include "cli/device_runner.h"

#include "cli/watched_runner.h"
#include "fastboot/device_listing.h"

namespace cli {

CString ListingOf(const CString& strLongListing, const std::string& usbPath) {
    for (const fastboot::ListedDevice& device : fastboot::ParseDeviceListing(strLongListing)) {
        if (device.usbPath == usbPath) {
            return CString((device.serial + "\t" + device.state + "\n").c_str());
        }
    }
    return CString();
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
