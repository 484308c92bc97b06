// The claim on Windows: a named mutex in the session's namespace, which the system drops with
// the last handle to it, and beside it a named memory block in which the holder names itself.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/take_claim.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

constexpr DWORD kHolderSize = 1024;

std::string ReadHolder(const std::wstring& name) {
    const HANDLE block = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    if (!block) return {};
    std::string text;
    if (const auto* pView = static_cast<const char*>(MapViewOfFile(block, FILE_MAP_READ, 0, 0, 0))) {
        text.assign(pView, strnlen(pView, kHolderSize));
        UnmapViewOfFile(pView);
    }
    CloseHandle(block);
    return text;
}

}  // namespace

std::string WorkingFolder() {
    wchar_t szFolder[MAX_PATH];
    const DWORD nFolder = GetCurrentDirectoryW(MAX_PATH, szFolder);
    return NarrowFromWide(std::wstring_view(szFolder, nFolder < MAX_PATH ? nFolder : 0));
}

bool TakeClaim(const std::string& strName, const std::string& strHolder, std::string& strOther) {
    const std::wstring name = L"Local\\" + WideFromUtf8(strName);
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    // No mutex to be had: nothing else would keep this process from the device either.
    if (!mutex) return true;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        strOther = ReadHolder(name + L"-holder");
        return false;
    }
    // Both handles stay open for the process's lifetime: the system closes them at its end.
    const HANDLE block = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            kHolderSize, (name + L"-holder").c_str());
    if (block) {
        if (auto* pView = static_cast<char*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, 0))) {
            const std::size_t nLength = std::min<std::size_t>(strHolder.size(), kHolderSize - 1);
            std::memcpy(pView, strHolder.data(), nLength);
            pView[nLength] = '\0';
            UnmapViewOfFile(pView);
        }
    }
    return true;
}

}  // namespace platform
