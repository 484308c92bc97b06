// CWnd and the two control wrappers: a window handle with the calls the program makes on it.
// Wrappers never own their window; the dialog manager creates and destroys the controls.
#pragma once

#include "platform/cmd_target_win32.h"
#include "platform/windows_win32.h"

class CWnd : public CCmdTarget {
  public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    void SetWindowText(LPCSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    HWND SetFocus() { return ::SetFocus(m_hWnd); }
    LRESULT SendMessage(UINT nMessage, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendMessageA(m_hWnd, nMessage, wParam, lParam);
    }
    void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }

    HWND m_hWnd = nullptr;

  protected:
    // Leaves the message being handled to the platform's default processing.
    void Default() { m_bDefault = true; }
    void OnPaint() { Default(); }

    bool m_bDefault = false;  // set by Default() while a handler runs
};

class CEdit : public CWnd {};
class CButton : public CWnd {};
