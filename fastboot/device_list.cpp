// Cleaning fastboot's device listing down to the serial numbers it names.
#include "fastboot/fastboot_steps.h"

namespace fastboot {

CString CleanDeviceList(CString strOutput) {
    const CString strWord = "fastboot";
    // One pass: text joined by a deletion is not searched again.
    for (int at = strOutput.Find(strWord); at >= 0; at = strOutput.Find(strWord, at)) {
        strOutput.Delete(at, strWord.GetLength());
    }
    strOutput.TrimRight();
    strOutput.TrimLeft();
    return strOutput;
}

}  // namespace fastboot
