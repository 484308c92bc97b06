// A stand-in for the driver package installer: records that it was started, then exits.
// Appends its own file name as one line to started.log in its own folder.
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char szPath[MAX_PATH];
    const DWORD nLength = ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    if (nLength == 0 || nLength >= MAX_PATH) return 1;
    const std::string strPath(szPath, nLength);
    const std::size_t nSlash = strPath.find_last_of("\\/");
    const std::string strFolder = strPath.substr(0, nSlash + 1);
    const std::string strLine = strPath.substr(nSlash + 1) + "\r\n";

    // Append access alone makes each write land at the end, also with several copies running.
    HANDLE hLog = ::CreateFileA((strFolder + "started.log").c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hLog == INVALID_HANDLE_VALUE) return 1;
    DWORD nWritten = 0;
    const BOOL bOk =
        ::WriteFile(hLog, strLine.data(), static_cast<DWORD>(strLine.size()), &nWritten, nullptr);
    ::CloseHandle(hLog);
    return bOk ? 0 : 1;
}
