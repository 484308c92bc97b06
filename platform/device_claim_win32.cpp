// The claim on Windows: a named mutex in the session's namespace, which the system drops with
// the last handle to it, and beside it a named memory block in which the holder names itself.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/take_claim.h"

namespace platform {
namespace {

constexpr DWORD kHolderSize = 1024;

std::wstring Wide(const std::string& text) {
    const int nSize = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                          nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(nSize), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), nSize);
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    const int nSize = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(nSize), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), nSize,
                        nullptr, nullptr);
    return text;
}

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
    return Narrow(std::wstring(szFolder, nFolder < MAX_PATH ? nFolder : 0));
}

bool TakeClaim(const std::string& strName, const std::string& strHolder, std::string& strOther) {
    const std::wstring name = L"Local\\" + Wide(strName);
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
