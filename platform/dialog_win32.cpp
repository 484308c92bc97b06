// CDialog on the platform's dialog manager: DialogBoxParamA and one dialog procedure that
// hands each message to the object's message map.
#include "platform/dialog_win32.h"

#include "platform/win_app_win32.h"

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (!rControl.m_hWnd) rControl.m_hWnd = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
}

INT_PTR CDialog::DoModal() {
    return ::DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), nullptr,
                             &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

BOOL CDialog::OnInitDialog() {
    CDataExchange dx(this, FALSE);
    DoDataExchange(&dx);
    return TRUE;
}

const MessageMap* CDialog::GetMessageMap() const {
    static const MessageEntry entries[] = {
        {WM_COMMAND, BN_CLICKED, IDOK, &MessageHandler<&CDialog::OnOK>},
        {WM_COMMAND, BN_CLICKED, IDCANCEL, &MessageHandler<&CDialog::OnCancel>},
    };
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
    if (nMessage == WM_INITDIALOG) {
        auto* pDlg = reinterpret_cast<CDialog*>(lParam);
        ::SetWindowLongPtrA(hWnd, DWLP_USER, lParam);
        pDlg->m_hWnd = hWnd;
        const BOOL bResult = pDlg->OnInitDialog();
        pDlg->CenterOnScreen();
        return bResult;
    }
    auto* pDlg = reinterpret_cast<CDialog*>(::GetWindowLongPtrA(hWnd, DWLP_USER));
    if (!pDlg) return FALSE;  // messages before WM_INITDIALOG
    if (nMessage == WM_NCDESTROY) {
        // The window's last message: the derived class lets go of the handle, then so do we.
        pDlg->OnMessage(nMessage, wParam, lParam);
        pDlg->m_hWnd = nullptr;
        return FALSE;
    }
    return pDlg->OnMessage(nMessage, wParam, lParam);
}

INT_PTR CDialog::OnMessage(UINT nMessage, WPARAM wParam, LPARAM lParam) {
    if (nMessage == WM_HELP) {
        OnHelpKey();
        return TRUE;
    }
    UINT nCode = 0;
    UINT nID = 0;
    if (nMessage == WM_COMMAND) {
        nCode = HIWORD(wParam);
        nID = LOWORD(wParam);
        // The dialog manager turns Enter, Escape and a close request into IDOK and IDCANCEL
        // whether or not that button is enabled; a disabled button's command does nothing.
        HWND hControl = ::GetDlgItem(m_hWnd, static_cast<int>(nID));
        if (hControl && !::IsWindowEnabled(hControl)) return TRUE;
    }
    // A handler may send this window another message; each dispatch keeps its own flag.
    const bool bOuterDefault = m_bDefault;
    m_bDefault = false;
    LRESULT result = 0;
    bool bHandled = DispatchMessageEntry(nMessage, nCode, nID, wParam, lParam, &result);
    // Commands the window does not handle go on to the application object.
    if (!bHandled && nMessage == WM_COMMAND && AfxGetApp()) {
        bHandled = AfxGetApp()->DispatchMessageEntry(nMessage, nCode, nID, wParam, lParam, &result);
    }
    const bool bDefault = m_bDefault;
    m_bDefault = bOuterDefault;
    if (!bHandled || bDefault) return FALSE;
    // This message's answer is the procedure's own result, not DWLP_MSGRESULT.
    if (nMessage == WM_QUERYDRAGICON) return result;
    ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, result);
    return TRUE;
}

void CDialog::CenterOnScreen() {
    // A template at 0, 0 asks for no place of its own: the dialog goes to the screen's middle.
    RECT window;
    RECT work;
    ::GetWindowRect(m_hWnd, &window);
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int x = work.left + ((work.right - work.left) - (window.right - window.left)) / 2;
    const int y = work.top + ((work.bottom - work.top) - (window.bottom - window.top)) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDialog::OnHelpKey() {
    // F1 with Shift, Ctrl or Alt held is not a help request.
    if (::GetKeyState(VK_SHIFT) < 0 || ::GetKeyState(VK_CONTROL) < 0 ||
        ::GetKeyState(VK_MENU) < 0) {
        return;
    }
    SendMessage(WM_COMMAND, ID_HELP, 0);
}
