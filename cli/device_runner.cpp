// Selecting one device by its USB path.
#include "cli/device_runner.h"

#include <algorithm>
#include <vector>

#include "fastboot/device_listing.h"

namespace cli {

CString ListingOf(const CString& strLongListing, const std::string& usbPath) {
    const std::vector<fastboot::ListedDevice> devices =
        fastboot::ParseDeviceListing(strLongListing);
    // Compares the path as exact text, so "usb:1-2" does not match a device at "usb:1-21".
    const auto atPath = [&](const fastboot::ListedDevice& device) {
        return device.usbPath == usbPath;
    };
    // A port listed twice names no one device.
    if (std::count_if(devices.begin(), devices.end(), atPath) != 1) return CString();
    // The count above proved that there is exactly one match, so this search cannot end at
    // devices.end() and its result can be dereferenced.
    const auto device = std::find_if(devices.begin(), devices.end(), atPath);
    return CString((device->serial + "\t" + device->state + "\n").c_str());
}

DeviceRunner::DeviceRunner(std::shared_ptr<fastboot::CommandRunner> inner, std::string usbPath)
    : m_inner(std::move(inner)), m_usbPath(std::move(usbPath)) {}

fastboot::Reply DeviceRunner::Run(const fastboot::Command& command) {
    if (command.kind() == fastboot::Command::Kind::kPoll) {
        // Only the output is replaced. The rest of the reply stays as the inner runner gave it,
        // and an empty output tells the caller that this port has no single device yet.
        fastboot::Reply reply = m_inner->Run(command.WithUsbPaths());
        reply.output = ListingOf(reply.output, m_usbPath);
        return reply;
    }
    return m_inner->Run(command.ForDevice(m_usbPath));
}

}  // namespace cli
