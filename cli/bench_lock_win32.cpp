// A named mutex in the session's namespace, released by the system when the process ends.
#include <windows.h>

#include "cli/bench_lock.h"

namespace cli {

bool LockBenchFolder(const std::filesystem::path& folder) {
    const std::string name = BenchLockName(folder, 0);  // always the hash: no '\' in a name
    const std::wstring wide = L"Local\\" + std::wstring(name.begin(), name.end());
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, wide.c_str());
    if (!mutex) return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return true;  // held until the process ends
    CloseHandle(mutex);
    return false;
}

}  // namespace cli
