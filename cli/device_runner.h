// The process seam of one device among several (--all): every Tavik QM has the same serial, so
// each command line selects the device by its USB path, "-s usb:1-2", and a device wait sees
// this device alone.
#pragma once

#include <memory>
#include <string>

#include "fastboot/command_runner.h"

namespace cli {

class DeviceRunner final : public fastboot::CommandRunner {
  public:
    DeviceRunner(std::shared_ptr<fastboot::CommandRunner> inner, std::string usbPath);

    // A listing ("fastboot\fastboot devices") is asked as "devices -l", which lists every
    // device whatever "-s" says, and answered with this device's line alone, in the form the
    // plain listing has; every other command is sent for this device alone (ForDevice).
    fastboot::Reply Run(const fastboot::Command& command) override;

  private:
    const std::shared_ptr<fastboot::CommandRunner> m_inner;
    const std::string m_usbPath;
};

// The device at usbPath in a `devices -l` listing as `devices` would list it alone
// ("SERIAL<TAB>fastboot", its own state word in place of "fastboot"), or an empty text when
// it is not there or not alone there; a device that may not be opened is listed without a
// serial.
CString ListingOf(const CString& strLongListing, const std::string& usbPath);

}  // namespace cli
