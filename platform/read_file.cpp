// Reading a whole file, whichever system opened it.
#include "platform/read_file.h"

namespace platform {

bool ReadToEnd(FileReader& file, std::span<char> buffer,
               const std::function<void(const char* pData, std::size_t nSize)>& take) {
    for (;;) {
        const std::optional<std::size_t> nRead = file.Read(buffer);
        if (!nRead) return false;
        if (*nRead == 0) return true;
        take(buffer.data(), *nRead);
    }
}

}  // namespace platform
