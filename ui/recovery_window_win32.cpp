// The Win32 window seam: window calls of a run's threads, performed on the dialog's thread.
// Once the dialog has gone, SendMessage is refused and the call does nothing.
#include "ui/recovery_window_win32.h"

#include <algorithm>
#include <random>

#include "ui/resource_ids.h"

namespace ui {
namespace {

// Sent with every call, so that a sender outside this process must guess it as well as the
// address of a pending call.
WPARAM ProcessToken() {
    static const WPARAM token = [] {
        std::random_device source;
        return (static_cast<WPARAM>(source()) << 16) ^ source();
    }();
    return token;
}

}  // namespace

UINT RecoveryWindow::Message() {
    static const UINT nMessage = ::RegisterWindowMessageA(kWindowCallMessageName);
    return nMessage;
}

void RecoveryWindow::SetLogText(const CString& strText) {
    Deliver([&] { ::SetWindowTextA(Control(IDC_LOG_EDIT), strText.GetString()); });
}

void RecoveryWindow::FocusLog() {
    // Asked on the calling thread, as the platform defines it: the focus belongs to each
    // thread's own input queue, so from a run's thread this leaves the dialog's focus alone.
    ::SetFocus(Control(IDC_LOG_EDIT));
}

void RecoveryWindow::ScrollLogToEnd() {
    Deliver([&] {
        HWND hEdit = Control(IDC_LOG_EDIT);
        // 0xFFFF rather than -1: an empty selection at the end of any log shorter than that.
        ::SendMessageA(hEdit, EM_SETSEL, 0xFFFF, 0xFFFF);
        ::SendMessageA(hEdit, EM_SCROLLCARET, 0, 0);
    });
}

void RecoveryWindow::EnableButton(Button button, bool bEnable) {
    const int nID = button == Button::Start  ? IDOK
                    : button == Button::Exit ? IDCANCEL
                                             : IDC_INSTALL_DRIVER;
    Deliver([&] { ::EnableWindow(Control(nID), bEnable ? TRUE : FALSE); });
}

void RecoveryWindow::Deliver(const Work& work) {
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        m_pending.push_back(&work);
    }
    ::SendMessageA(m_hDialog, Message(), ProcessToken(), reinterpret_cast<LPARAM>(&work));
    // Still here when the message was refused or ignored.
    std::lock_guard<std::mutex> lock(m_pendingLock);
    std::erase(m_pending, &work);
}

LRESULT RecoveryWindow::Perform(WPARAM wParam, LPARAM lParam) {
    const auto* pWork = reinterpret_cast<const Work*>(lParam);
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        const auto it = std::find(m_pending.begin(), m_pending.end(), pWork);
        if (wParam != ProcessToken() || it == m_pending.end()) return 0;
        // Taken out, so a replay of the same message finds nothing. The sender waits in
        // SendMessage until this returns, which keeps the work alive.
        m_pending.erase(it);
    }
    (*pWork)();
    return 0;
}

}  // namespace ui
