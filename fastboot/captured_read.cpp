// The portable half of RunCommand: the captured bytes.
#include <cstring>

#include "fastboot/command_runner.h"

namespace fastboot {

void AppendRead(CString& strResult, const char* pBuffer, std::size_t nRead) {
    const void* nul = std::memchr(pBuffer, '\0', nRead);
    strResult.Append(
        pBuffer, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - pBuffer) : nRead);
}

}  // namespace fastboot
