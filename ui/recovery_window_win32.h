// The window seam on Win32: a run's threads change the dialog's controls on the dialog's thread.
// Each call is a SendMessage to the dialog, so it returns once the change has been made.
#pragma once

#include <atomic>
#include <functional>

#include "platform/windows_win32.h"
#include "ui/window.h"

namespace ui {

// The private message that carries one window call; lParam is a const RecoveryWindow::Work*.
inline constexpr UINT kWindowCallMessage = WM_APP + 1;

class RecoveryWindow final : public Window {
  public:
    using Work = std::function<void()>;

    // Sets the dialog that the calls go to; done once, before any run starts.
    void Attach(HWND hDialog) { m_hDialog = hDialog; }

    void SetLogText(const CString& strText) override;
    void FocusLog() override;
    void ScrollLogToEnd() override;
    void EnableButton(Button button, bool bEnable) override;

    // The dialog's handler of kWindowCallMessage.
    static LRESULT Perform(LPARAM lParam);

  private:
    HWND Control(int nID) const { return ::GetDlgItem(m_hDialog, nID); }
    // Runs work on the dialog's thread and waits for it. Once the dialog has gone the message
    // is refused and nothing runs.
    void Deliver(const Work& work) const;

    std::atomic<HWND> m_hDialog = nullptr;
};

}  // namespace ui
