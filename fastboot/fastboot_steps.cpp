// The fastboot step catalogue: fixed command lines, and how each transcript is judged.
#include "fastboot/fastboot_steps.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "fastboot/images.h"

namespace fastboot {
namespace {

bool ContainsIgnoringCase(const std::string& text, const std::string& lowerWord) {
    auto it = std::search(
        text.begin(), text.end(), lowerWord.begin(), lowerWord.end(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    return it != text.end();
}

}  // namespace

int JudgeStepOutput(const CString& strOutput) {
    // Older clients print "finished" even after a refused write, newer ones "Finished" on
    // success only; "FAILED" is what both print for a refusal.
    const bool finished = ContainsIgnoringCase(strOutput.str(), "finished");
    const bool failed = strOutput.Find("FAILED") >= 0;
    return finished && !failed ? 0 : -1;
}

CString FastbootSteps::QueryDevices() { return CleanDeviceList(ListDevices()); }

CString FastbootSteps::ListDevices() { return m_runner.Run("fastboot\\fastboot devices", ""); }

bool FastbootSteps::FastbootCanStart() { return m_runner.CanStart("fastboot\\fastboot"); }

int FastbootSteps::Flash(const char* pszCommand, const CString& strFolder, const char* pszImage) {
    return JudgeStepOutput(m_runner.Run(CString(pszCommand) + strFolder + pszImage, ""));
}

int FastbootSteps::FlashResizeBootloader(const CString& strFolder) {
    return Flash("fastboot\\fastboot flash bootloader ", strFolder, kImageResize);
}
int FastbootSteps::FlashFwbl1(const CString& strFolder) {
    return Flash("fastboot\\fastboot flash fwbl1 ", strFolder, kImageFwbl1);
}
int FastbootSteps::FlashBl2(const CString& strFolder) {
    return Flash("fastboot\\fastboot flash bl2 ", strFolder, kImageBl2);
}
int FastbootSteps::FlashTzsw(const CString& strFolder) {
    return Flash("fastboot\\fastboot flash tzsw ", strFolder, kImageTzsw);
}
int FastbootSteps::FlashBootloader(const CString& strFolder) {
    return Flash("fastboot\\fastboot flash bootloader ", strFolder, kImageBootloader);
}
int FastbootSteps::FlashKernel(const CString& strFolder) {
    return Flash("fastboot\\fastboot flash kernel ", strFolder, kImageKernel);
}
int FastbootSteps::FlashRamdisk(const CString& strFolder) {
    return Flash("fastboot\\fastboot flash ramdisk ", strFolder, kImageRamdisk);
}
int FastbootSteps::FlashSystem(const CString& strFolder) {
    return Flash("fastboot\\fastboot flash system ", strFolder, kImageSystem);
}
int FastbootSteps::FlashUserdata(const CString& strFolder) {
    return Flash("fastboot\\fastboot flash userdata ", strFolder, kImageUserdata);
}

int FastbootSteps::EraseFat() {
    return JudgeStepOutput(m_runner.Run("fastboot\\fastboot erase fat", ""));
}

void FastbootSteps::RebootDevice() { m_runner.Run("fastboot\\fastboot reboot", ""); }

}  // namespace fastboot
