// The Win32 window seam: window calls of a run's threads, performed on the dialog's thread.
// Once the dialog has gone, SendMessage is refused and the call does nothing.
#include "ui/recovery_window_win32.h"

#include "ui/resource_ids.h"

namespace ui {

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

void RecoveryWindow::Deliver(const Work& work) const {
    ::SendMessageA(m_hDialog, kWindowCallMessage, 0, reinterpret_cast<LPARAM>(&work));
}

LRESULT RecoveryWindow::Perform(LPARAM lParam) {
    (*reinterpret_cast<const Work*>(lParam))();
    return 0;
}

}  // namespace ui
