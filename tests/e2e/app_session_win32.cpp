// The program under test, started and worked from a separate process.
// A job object holds it and everything it starts, so a test leaves nothing running.
#include "tests/e2e/app_session_win32.h"

#include <tlhelp32.h>

#include <atomic>
#include <cwctype>
#include <fstream>
#include <sstream>

#include "tests/support/deadline.h"
#include "ui/resource_ids.h"

namespace e2e {
namespace {

// Runs the dialog program in a fresh copy of its folder and works it through window messages from
// another process. The constructor prepares the folder, starts the program inside the job and
// waits for its dialog, whose handle later calls use to reach the controls. Inputs are posted and
// return at once, so a test follows them with a wait such as Settle before it reads the result.
// The destructor ends the job before it deletes the folder.
constexpr const char* kCaption = "Tavik QM Recovery Tool";
// How long a question to the program's window may wait for its answer: on a loaded machine its
// thread may be slow to come to it.
constexpr UINT kAnswerLimitMs = static_cast<UINT>(testing_support::kWaitLimit.count());

struct DialogSearch {
    DWORD nProcessId;
    HWND hFound;
};

// Called by EnumWindows for each top-level window: TRUE goes on to the next, FALSE stops at the
// match. Hidden windows are passed over, so the dialog counts only once it is shown.
BOOL CALLBACK KeepProcessDialog(HWND hWnd, LPARAM lParam) {
    auto* pSearch = reinterpret_cast<DialogSearch*>(lParam);
    DWORD nProcessId = 0;
    ::GetWindowThreadProcessId(hWnd, &nProcessId);
    if (nProcessId != pSearch->nProcessId || !::IsWindowVisible(hWnd)) return TRUE;
    char szCaption[64] = {};
    ::GetWindowTextA(hWnd, szCaption, sizeof(szCaption));
    if (std::string(szCaption) != kCaption) return TRUE;
    pSearch->hFound = hWnd;
    return FALSE;
}

std::filesystem::path FreshFolder() {
    static std::atomic<int> nCounter{0};
    char szTemp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, szTemp);
    // The process id keeps test processes apart, the counter the sessions within one: process 1234
    // gets tavik-e2e-1234-0, then tavik-e2e-1234-1.
    std::filesystem::path folder =
        std::filesystem::path(szTemp) /
        ("tavik-e2e-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(nCounter++));
    // Process ids come round again, and the copy throws on a file that already exists.
    std::filesystem::remove_all(folder);
    std::filesystem::copy(TAVIK_USER_FOLDER, folder, std::filesystem::copy_options::recursive);
    return folder;
}

}  // namespace

AppSession::AppSession(const std::string& strScenario, const std::string& strArguments,
                       const std::function<void(const std::filesystem::path&)>& prepare)
    : m_folder(FreshFolder()) {
    if (!strScenario.empty()) {
        std::ofstream(m_folder / "fastboot" / "scenario.txt", std::ios::binary) << strScenario;
    }
    if (prepare) prepare(m_folder);
    m_hJob = ::CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Should the test process itself die, its last handle to the job closes and Windows ends the
    // program too.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(m_hJob, JobObjectExtendedLimitInformation, &limits, sizeof(limits));

    const std::string strExe = (m_folder / "Tavik_Recovery.exe").string();
    std::string strCommandLine = "\"" + strExe + "\"";
    if (!strArguments.empty()) strCommandLine += " " + strArguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    // Started suspended so that it joins the job before it runs; a child started earlier would
    // escape both the job and the count in ProgramsStarted.
    if (!::CreateProcessA(strExe.c_str(), strCommandLine.data(), nullptr, nullptr, FALSE,
                          CREATE_SUSPENDED, nullptr, m_folder.string().c_str(), &startup,
                          &m_process)) {
        return;
    }
    ::AssignProcessToJobObject(m_hJob, m_process.hProcess);
    ::ResumeThread(m_process.hThread);
    // Each poll stores what it found, so after a timeout m_hDialog is null and Opened answers
    // false.
    WaitUntil([this] { return (m_hDialog = FindDialog()) != nullptr; },
              testing_support::kWaitLimit);
}

AppSession::~AppSession() {
    // Null when CreateProcessA failed. Otherwise the wait matters: TerminateJobObject returns
    // before the program is gone, and a running exe cannot be deleted.
    if (m_process.hProcess) {
        ::TerminateJobObject(m_hJob, 1);
        ::WaitForSingleObject(m_process.hProcess, 5000);
        ::CloseHandle(m_process.hThread);
        ::CloseHandle(m_process.hProcess);
    }
    ::CloseHandle(m_hJob);
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

int AppSession::ProgramsStarted() const {
    // The job counts every process that ever was in it: the program and all it started.
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!::QueryInformationJobObject(m_hJob, JobObjectBasicAccountingInformation, &accounting,
                                     sizeof(accounting), nullptr)) {
        return -1;
    }
    // Less the program itself: a total of 3 means it started 2. A program that never started gives
    // 0 - 1, the same -1 as a failed query.
    return static_cast<int>(accounting.TotalProcesses) - 1;
}

std::vector<std::wstring> AppSession::LoadedLibraries() const {
    std::vector<std::wstring> paths;
    const HANDLE hSnapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, m_process.dwProcessId);
    if (hSnapshot == INVALID_HANDLE_VALUE) return paths;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = ::Module32FirstW(hSnapshot, &entry); bMore;
         bMore = ::Module32NextW(hSnapshot, &entry)) {
        std::wstring path = entry.szExePath;
        for (wchar_t& c : path) c = static_cast<wchar_t>(::towlower(c));
        paths.push_back(path);
    }
    ::CloseHandle(hSnapshot);
    return paths;
}

HWND AppSession::FindDialog() const {
    DialogSearch search{m_process.dwProcessId, nullptr};
    ::EnumWindows(&KeepProcessDialog, reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

std::string AppSession::WindowText(HWND hWnd) {
    DWORD_PTR nLength = 0;
    if (!::SendMessageTimeoutA(hWnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerLimitMs,
                               &nLength)) {
        return "";
    }
    // The buffer size counts the closing null, the answer does not: for a text of 5 characters, 6
    // bytes go in, 5 come back and the resize drops the null.
    std::string strText(nLength + 1, '\0');
    DWORD_PTR nCopied = 0;
    ::SendMessageTimeoutA(hWnd, WM_GETTEXT, strText.size(),
                          reinterpret_cast<LPARAM>(strText.data()), SMTO_ABORTIFHUNG,
                          kAnswerLimitMs, &nCopied);
    strText.resize(nCopied);
    return strText;
}

int AppSession::FocusedControlId() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(m_hDialog, nullptr), &info)) return -1;
    return info.hwndFocus ? ::GetDlgCtrlID(info.hwndFocus) : -1;
}

// Posted, not sent: a handler that opens a modal box would otherwise hold the test until the box
// closes.
void AppSession::Click(int nID) const { ::PostMessageA(Control(nID), BM_CLICK, 0, 0); }

void AppSession::PressKey(WORD nVirtualKey) const {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(m_hDialog, nullptr), &info);
    HWND hTarget = info.hwndFocus ? info.hwndFocus : m_hDialog;
    // The scan code sits from bit 16 above a repeat count of 1; the release also sets bits 30 and
    // 31 (was down, going up). Scan code 0x1C gives 0x001C0001, then 0xC01C0001.
    const UINT nScan = ::MapVirtualKeyA(nVirtualKey, MAPVK_VK_TO_VSC);
    ::PostMessageA(hTarget, WM_KEYDOWN, nVirtualKey, 1 | (nScan << 16));
    ::PostMessageA(hTarget, WM_KEYUP, nVirtualKey, 1 | (nScan << 16) | 0xC0000000);
}

void AppSession::RequestClose() const { ::PostMessageA(m_hDialog, WM_CLOSE, 0, 0); }

bool AppSession::Settle() const {
    HWND hLog = Control(IDC_LOG_EDIT);
    // The selection's start and end, packed as EM_GETSEL answers them.
    const auto Selection = [hLog] {
        DWORD_PTR nSelection = 0;
        ::SendMessageTimeoutA(hLog, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, kAnswerLimitMs, &nSelection);
        return static_cast<DWORD>(nSelection);
    };
    // Handling an input may post another message (the dialog manager answers the close
    // request by posting Exit's command), so the marker goes round more than once.
    for (int nRound = 0; nRound < 3; ++nRound) {
        // A selection other than the current one, within any log of one character or more.
        const WORD nEnd = Selection() == 0 ? 1 : 0;
        ::PostMessageA(hLog, EM_SETSEL, 0, nEnd);
        // Sent questions overtake posted messages, so an answer alone proves nothing; the marker's
        // own selection shows that the queue before it was handled. From selection 0 the rounds
        // wait for 0x00010000, 0 and 0x00010000.
        const bool bMarked = WaitUntil(
            [&] {
                return Selection() == static_cast<DWORD>(MAKELONG(0, nEnd)) ||
                       ::WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0;
            },
            testing_support::kWaitLimit);
        // The wait also ends when the program does, so a true bMarked may still mean an exit.
        if (!bMarked || ::WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0) {
            return false;
        }
    }
    return true;
}

bool AppSession::WaitUntil(const std::function<bool()>& bCondition,
                           std::chrono::milliseconds tTimeout) {
    return testing_support::Deadline(tTimeout).Until(bCondition);
}

bool AppSession::WaitForLog(const std::string& strText, std::chrono::milliseconds tTimeout) const {
    // The whole log must equal strText; a text that stands only between two polls is missed.
    return WaitUntil([&] { return Text(IDC_LOG_EDIT) == strText; }, tTimeout);
}

bool AppSession::WaitForExit(std::chrono::milliseconds tTimeout) {
    return ::WaitForSingleObject(m_process.hProcess, static_cast<DWORD>(tTimeout.count())) ==
           WAIT_OBJECT_0;
}

DWORD AppSession::ExitCode() const {
    DWORD nCode = STILL_ACTIVE;
    ::GetExitCodeProcess(m_process.hProcess, &nCode);
    return nCode;
}

std::vector<std::string> AppSession::FileLines(const std::string& strRelativePath) const {
    std::ifstream in(m_folder / strRelativePath, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string strLine; std::getline(in, strLine);) {
        // Binary mode keeps the carriage return of a Windows line end, so it is taken off here. A
        // file that cannot be opened gives no lines.
        if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
        lines.push_back(strLine);
    }
    return lines;
}

void AppSession::AppendToFile(const std::string& strRelativePath,
                              const std::string& strBytes) const {
    std::ofstream(m_folder / strRelativePath, std::ios::binary | std::ios::app) << strBytes;
}

}  // namespace e2e
