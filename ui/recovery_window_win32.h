// The window seam on Win32: a run's threads change the dialog's controls on the dialog's thread.
// Each call is a SendMessage to the dialog, so it returns once the change has been made.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/windows_win32.h"
#include "ui/window.h"

namespace ui {

// The registered name of the message that carries one window call.
inline constexpr const char* kWindowCallMessageName = "TavikRecovery.WindowCall";

class RecoveryWindow final : public Window {
  public:
    using Work = std::function<void()>;

    // The message that carries one window call, registered under kWindowCallMessageName.
    static UINT Message();

    // Sets the dialog that the calls go to: once before any run starts, and nullptr when the
    // dialog's window is destroyed, so that no later call aims at a dead handle.
    void Attach(HWND hDialog) { m_hDialog = hDialog; }
    HWND Dialog() const { return m_hDialog; }

    void SetLogText(const CString& strText) override;
    void FocusLog() override;
    void ScrollLogToEnd() override;
    void EnableButton(Button button, bool bEnable) override;

    // The dialog's handler of Message(). The message can come from anyone, so it performs only
    // a call that Deliver queued in this object and that has not run yet; anything else is
    // ignored.
    LRESULT Perform(WPARAM wParam, LPARAM lParam);

  private:
    HWND Control(int nID) const { return ::GetDlgItem(m_hDialog, nID); }
    // Runs work on the dialog's thread and waits for it. Once the dialog has gone the message
    // is refused and nothing runs.
    void Deliver(const Work& work);

    std::atomic<HWND> m_hDialog = nullptr;
    std::mutex m_pendingLock;
    std::vector<const Work*> m_pending;  // sent and not yet performed
};

}  // namespace ui
