// The portable halves of RunCommand: the joined command line and the captured bytes.
#include <cstring>

#include "fastboot/command_runner.h"

namespace fastboot {

CString JoinCommandLine(const CString& strCommand, const CString& strArgument) {
    // The space always stands, so every line the fastboot steps send ends in one.
    return strCommand + " " + strArgument;
}

void AppendRead(CString& strResult, const char* pBuffer, std::size_t nRead) {
    const void* nul = std::memchr(pBuffer, '\0', nRead);
    strResult.Append(
        pBuffer, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - pBuffer) : nRead);
}

}  // namespace fastboot
