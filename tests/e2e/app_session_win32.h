// One run of Tavik_Recovery.exe in a fresh copy of the user's folder, worked from outside as a
// user would: window texts, enabled states, clicks, keys and the close request.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

class AppSession {
  public:
    // Copies the user folder, writes scenario.txt for the simulator (when not empty), hands the
    // folder to prepare (when given) and starts the program there with strArguments on its
    // command line.
    explicit AppSession(
        const std::string& strScenario, const std::string& strArguments = "",
        const std::function<void(const std::filesystem::path&)>& prepare = nullptr);
    ~AppSession();
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    // False when the dialog did not appear.
    bool Opened() const { return m_hDialog != nullptr; }
    HWND Dialog() const { return m_hDialog; }

    std::string Caption() const { return WindowText(m_hDialog); }
    std::string Text(int nID) const { return WindowText(Control(nID)); }
    bool IsEnabled(int nID) const { return ::IsWindowEnabled(Control(nID)) != FALSE; }
    int FocusedControlId() const;

    // A click on a button, posted as the mouse would deliver it.
    void Click(int nID) const;
    // A key press and release, sent to the control that has the keyboard focus.
    void PressKey(WORD nVirtualKey) const;
    // The platform's close request (the caption's close box, Alt+F4).
    void RequestClose() const;

    // Waits until the dialog's thread has handled every message posted to it so far, and those
    // that their handling posted in turn: it posts a marker behind them (the queue is first in,
    // first out) and waits for its effect, a new selection in the log. False when the program
    // ended first, or its thread did not get there in a long time.
    bool Settle() const;

    // Polls until bCondition holds; false after tTimeout.
    static bool WaitUntil(const std::function<bool()>& bCondition,
                          std::chrono::milliseconds tTimeout);
    bool WaitForLog(const std::string& strText, std::chrono::milliseconds tTimeout) const;
    bool WaitForExit(std::chrono::milliseconds tTimeout);
    // Exit code of the ended process; STILL_ACTIVE while it runs.
    DWORD ExitCode() const;

    // The copy of the user folder that the program runs in.
    const std::filesystem::path& Folder() const { return m_folder; }
    // How many programs the program has started so far, whether they still run or not.
    int ProgramsStarted() const;
    // The full paths of the libraries loaded in the program now, lower case.
    std::vector<std::wstring> LoadedLibraries() const;

    // Lines of a text file in the folder, without their line ends.
    std::vector<std::string> FileLines(const std::string& strRelativePath) const;
    // Adds bytes to the end of a file in the folder, as a copy that went wrong would.
    void AppendToFile(const std::string& strRelativePath, const std::string& strBytes) const;

  private:
    HWND Control(int nID) const { return ::GetDlgItem(m_hDialog, nID); }
    static std::string WindowText(HWND hWnd);
    HWND FindDialog() const;

    std::filesystem::path m_folder;
    HANDLE m_hJob = nullptr;  // holds the program and everything it starts
    PROCESS_INFORMATION m_process{};
    HWND m_hDialog = nullptr;
};

}  // namespace e2e
