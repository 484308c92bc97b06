// The simulator on Windows: GetModuleFileNameW, GetCommandLineA verbatim, WriteFile.
// Console text gets CR LF line ends, as the C runtime's text mode gives the real client.
#include <windows.h>

#include <vector>

#include "simulator/host.h"

namespace simulator {

std::filesystem::path OwnFolder(const char*) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n < buffer.size())
            return std::filesystem::path(std::wstring(buffer.data(), n)).parent_path();
        buffer.resize(buffer.size() * 2);
    }
}

// Kept verbatim, trailing space included: the call log shows exactly what was started.
std::string ReceivedCommandLine(int, char**) { return GetCommandLineA(); }

std::string HostPath(const std::string& strPath) { return strPath; }

std::string_view ConsoleLineEnd() { return "\r\n"; }

void WriteOutput(Stream stream, const std::string& bytes) {
    const HANDLE handle =
        GetStdHandle(stream == Stream::kOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n,
                       nullptr) ||
            n == 0) {
            return;
        }
        done += n;
    }
}

}  // namespace simulator
