// The fastboot commands of a recovery run, each run once through the process seam.
// Flash and erase steps answer 0 or -1; the device query answers the cleaned device list.
#pragma once

#include "fastboot/command_runner.h"
#include "fastboot/run_catalogue.h"
#include "platform/cstring.h"

namespace fastboot {

class FastbootSteps {
  public:
    explicit FastbootSteps(CommandRunner& runner) : m_runner(runner) {}

    // Sends "fastboot\fastboot devices"; waits for the listing.
    CString QueryDevices();
    // The same command; the listing as fastboot printed it, uncleaned.
    CString ListDevices();
    // Whether "fastboot\fastboot" can be started at all; nothing is sent.
    bool FastbootCanStart();
    // Each sends its catalogue row, "fastboot\fastboot flash <partition> <folder><image>";
    // waits for the write.
    int FlashResizeBootloader(const CString& strFolder);
    int FlashFwbl1(const CString& strFolder);
    int FlashBl2(const CString& strFolder);
    int FlashTzsw(const CString& strFolder);
    int FlashBootloader(const CString& strFolder);
    int FlashKernel(const CString& strFolder);
    int FlashRamdisk(const CString& strFolder);
    int FlashSystem(const CString& strFolder);
    int FlashUserdata(const CString& strFolder);
    // Sends "fastboot\fastboot erase fat".
    int EraseFat();
    // Sends "fastboot\fastboot reboot"; the outcome is not judged.
    void RebootDevice();

  private:
    int Send(const StepRow& row, const CString& strFolder);
    CommandRunner& m_runner;
};

// The device listing with every "fastboot" removed and outer white space trimmed.
CString CleanDeviceList(CString strOutput);

}  // namespace fastboot
