// fastboot's device listings, short and long, of either client generation, as the readers take
// them: no crash, every device read whole, and nothing passes as the device unless the listing
// names exactly that one device.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "cli/device_runner.h"
#include "cli/watched_runner.h"
#include "fastboot/device_listing.h"
#include "fastboot/fastboot_steps.h"
#include "fuzz/captured_output.h"
#include "fuzz/property.h"
#include "recovery/recovery_sequence.h"

namespace {

using fastboot::ListedDevice;
using fuzz::Require;

constexpr const char* kBlanks = " \t\r\n\v\f";

bool Trimmed(const std::string& text) {
    return text.empty() ||
           (text.find_first_of(kBlanks) != 0 && text.find_last_of(kBlanks) != text.size() - 1);
}

// What the listing names: one device, which the user may open, whose serial is the board's
// (a serial loses the word "fastboot" wherever it stands).
bool NamesExactlyTheDevice(const std::vector<ListedDevice>& devices) {
    return devices.size() == 1 && devices[0].accessible &&
           fastboot::CleanDeviceList(devices[0].serial) == CString(recovery::kExpectedDevice);
}

void CheckDevice(const ListedDevice& device) {
    Require(device.accessible == !device.serial.empty(),
            "a device is listed with its serial exactly when it may be opened");
    Require(device.serial.find('\n') == std::string::npos && Trimmed(device.serial),
            "a serial is one line without outer blanks");
    Require(device.usbPath.empty() || (device.usbPath.rfind("usb:", 0) == 0 &&
                                       device.usbPath.find_first_of(kBlanks) == std::string::npos),
            "a USB path is one word that starts with usb:");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CString strListing = fuzz::CapturedOutput(data, size);
    const std::vector<ListedDevice> devices = fastboot::ParseDeviceListing(strListing);
    std::for_each(devices.begin(), devices.end(), CheckDevice);
    Require(fastboot::ListsInaccessibleDevice(strListing) ==
                std::any_of(devices.begin(), devices.end(),
                            [](const ListedDevice& device) { return !device.accessible; }),
            "a device that may not be opened is told exactly when one is listed");

    const CString strCleaned = fastboot::CleanDeviceList(strListing);
    Require(strCleaned.GetLength() <= strListing.GetLength() && Trimmed(strCleaned.str()),
            "the cleaned listing is no longer than the listing and has no outer blanks");

    // The single run's device wait.
    if (cli::WatchedRunner::FindsTheDevice(strListing)) {
        Require(NamesExactlyTheDevice(devices),
                "a listing that does not name exactly the device passes as the device");
    }
    // The service bench: each device's own wait sees its line of the long listing alone.
    std::set<std::string> paths;
    for (const ListedDevice& device : devices) {
        if (!device.usbPath.empty()) paths.insert(device.usbPath);
    }
    for (const std::string& path : paths) {
        if (!cli::WatchedRunner::FindsTheDevice(cli::ListingOf(strListing, path))) continue;
        std::vector<ListedDevice> atPath;
        std::copy_if(devices.begin(), devices.end(), std::back_inserter(atPath),
                     [&](const ListedDevice& device) { return device.usbPath == path; });
        Require(NamesExactlyTheDevice(atPath),
                "a USB path that does not hold exactly the device passes as the device");
    }
    return 0;
}
