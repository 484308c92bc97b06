// Reading fastboot's device listing line by line.
#include "fastboot/device_listing.h"

#include <algorithm>
#include <string_view>

#include "fastboot/fastboot_steps.h"

namespace fastboot {
namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";
// What the client prints in place of the serial of a device it cannot open; newer clients
// go on with a hint about udev rules.
constexpr std::string_view kNoPermissions = "no permissions";
constexpr std::string_view kUsbPathPrefix = "usb:";

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Splits off the last word: returns it and leaves the trimmed rest in text.
std::string_view TakeLastWord(std::string_view& text) {
    const auto space = text.find_last_of(kBlanks);
    if (space == std::string_view::npos) {
        const std::string_view word = text;
        text = {};
        return word;
    }
    const std::string_view word = text.substr(space + 1);
    text = Trimmed(text.substr(0, space));
    return word;
}

ListedDevice Named(std::string_view serial, std::string usbPath, std::string_view state) {
    if (serial.substr(0, kNoPermissions.size()) == kNoPermissions) {
        return {std::string(), false, std::move(usbPath), std::string(state)};
    }
    return {std::string(serial), true, std::move(usbPath), std::string(state)};
}

// One non-blank line: "SERIAL<TAB>INTERFACE", or "SERIAL<pad> INTERFACE[ PATH]".
ListedDevice ParseLine(std::string_view line) {
    const auto tab = line.find('\t');
    if (tab != std::string_view::npos) {
        return Named(Trimmed(line.substr(0, tab)), {}, Trimmed(line.substr(tab + 1)));
    }

    std::string_view rest = line;
    std::string usbPath;
    std::string_view word = TakeLastWord(rest);
    if (word.substr(0, kUsbPathPrefix.size()) == kUsbPathPrefix && !rest.empty()) {
        usbPath = std::string(word);
        word = TakeLastWord(rest);
    }
    // What is left before the state word is the serial, which may hold spaces.
    return rest.empty() ? Named(word, std::move(usbPath), {})
                        : Named(rest, std::move(usbPath), word);
}

}  // namespace

std::vector<ListedDevice> ParseDeviceListing(const CString& strOutput) {
    std::vector<ListedDevice> devices;
    std::string_view text = strOutput.str();
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty()) devices.push_back(ParseLine(line));
    }
    return devices;
}

bool ListsInaccessibleDevice(const CString& strOutput) {
    const std::vector<ListedDevice> devices = ParseDeviceListing(strOutput);
    return std::any_of(devices.begin(), devices.end(),
                       [](const ListedDevice& device) { return !device.accessible; });
}

bool ListsOnly(const CString& strOutput, const CString& strSerial) {
    // The cleaning deletes the word wherever it stands, so a device named "fastboot" whose
    // state column holds the board's name would clean to the board's name too.
    const std::vector<ListedDevice> devices = ParseDeviceListing(strOutput);
    return devices.size() == 1 && devices[0].state == "fastboot" &&
           CleanDeviceList(strOutput) == strSerial;
}

}  // namespace fastboot
