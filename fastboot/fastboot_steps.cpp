// The fastboot steps: each named step sends its row of the run's catalogue.
#include "fastboot/fastboot_steps.h"

namespace fastboot {

// A listing of "ABC<TAB>fastboot" comes back as "ABC"; two devices leave both serials in the one
// string.
CString FastbootSteps::QueryDevices() { return CleanDeviceList(ListDevices()); }

CString FastbootSteps::ListDevices() { return m_runner.Run(Command::Devices()).output; }

bool FastbootSteps::FastbootCanStart() { return m_runner.CanStart(kFastboot); }

// Every verdict but kFinished becomes -1, so a caller can't tell from the number why a step did
// not pass.
int FastbootSteps::Send(const StepRow& row, const CString& strFolder) {
    return m_runner.Run(Command::Step(row, strFolder)).verdict == Verdict::kFinished ? 0 : -1;
}

// RunStep looks the row up while compiling, so a number the catalogue lacks stops the build.
// Swapping the numbers of two rows there still compiles, but these functions would then write
// other partitions.
int FastbootSteps::FlashResizeBootloader(const CString& strFolder) {
    return Send(RunStep(1), strFolder);
}
int FastbootSteps::FlashFwbl1(const CString& strFolder) { return Send(RunStep(2), strFolder); }
int FastbootSteps::FlashBl2(const CString& strFolder) { return Send(RunStep(3), strFolder); }
int FastbootSteps::FlashTzsw(const CString& strFolder) { return Send(RunStep(4), strFolder); }
int FastbootSteps::FlashBootloader(const CString& strFolder) { return Send(RunStep(5), strFolder); }
int FastbootSteps::FlashKernel(const CString& strFolder) { return Send(RunStep(6), strFolder); }
int FastbootSteps::FlashRamdisk(const CString& strFolder) { return Send(RunStep(7), strFolder); }
int FastbootSteps::FlashSystem(const CString& strFolder) { return Send(RunStep(8), strFolder); }
int FastbootSteps::FlashUserdata(const CString& strFolder) { return Send(RunStep(9), strFolder); }

// The erase row has no image, so the folder is left empty.
int FastbootSteps::EraseFat() { return Send(RunStep(10), CString()); }

void FastbootSteps::RebootDevice() { m_runner.Run(Command::Reboot()); }

}  // namespace fastboot
