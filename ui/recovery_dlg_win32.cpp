// The main dialog: initialisation, minimised painting, and the Start and Install Driver buttons.
// Everything here runs on the dialog's thread.
#include "ui/recovery_dlg_win32.h"

#include <utility>

#include "platform/win_app_win32.h"
#include "ui/minimized_icon.h"
#include "ui/resource_ids.h"
#include "ui/string_table.h"

namespace {

constexpr const char* kFontFace = "Fixedsys";

// Every parameter but the cell height and average width is 0.
void CreateFixedsys(CFont& font, int nHeight, int nWidth) {
    font.CreateFont(nHeight, nWidth, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, ANSI_CHARSET,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                    DEFAULT_PITCH | FF_DONTCARE, kFontFace);
}

// WM_SETFONT only lends the handle to the control, which goes on drawing with it, so the font has
// to live as long as the control. That is why the three fonts are members of the dialog.
void GiveFont(CWnd& control, const CFont& font) {
    control.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(font)), TRUE);
}

}  // namespace

CR58_QN_RecoveryDlg::CR58_QN_RecoveryDlg(ui::DialogActions actions)
    : CR58_QN_RecoveryDlg(std::make_shared<ui::RecoveryWindow>(), std::move(actions)) {}

// LoadIcon returns a shared icon, which must not be destroyed, so the destructor leaves m_hIcon
// alone.
CR58_QN_RecoveryDlg::CR58_QN_RecoveryDlg(std::shared_ptr<ui::RecoveryWindow> pWindow,
                                         ui::DialogActions actions)
    : CDialog(IDD_RECOVERY_DIALOG),
      m_hIcon(::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME))),
      m_window(std::move(pWindow)),
      m_actions(std::move(actions)) {
    // Assigned in the body because m_state is declared before m_window and m_actions. In the
    // initialiser list it would be built first and read both before they exist.
    m_state =
        std::make_shared<ui::RunState>(ui::RunWindow(m_window, m_actions), m_actions.services);
}

CR58_QN_RecoveryDlg::~CR58_QN_RecoveryDlg() {
    // A stalled run's threads live on; from now on their window calls are skipped.
    m_state->DetachWindow();
}

const MessageMap* CR58_QN_RecoveryDlg::GetMessageMap() const {
    using Dlg = CR58_QN_RecoveryDlg;
    // The table is built at run time, on the first call, because RecoveryWindow::Message() yields
    // a number that the system assigns when the name is registered. Exit (IDCANCEL) has no entry
    // here and is left to the base class's map.
    static const MessageEntry entries[] = {
        {WM_PAINT, 0, 0, &MessageHandler<&Dlg::OnPaint>},
        {WM_QUERYDRAGICON, 0, 0, &MessageHandler<&Dlg::OnQueryDragIcon>},
        {WM_COMMAND, BN_CLICKED, IDOK, &MessageHandler<&Dlg::OnBnClickedStart>},
        {WM_COMMAND, BN_CLICKED, IDC_INSTALL_DRIVER,
         &MessageHandler<&Dlg::OnBnClickedInstallDriver>},
        {ui::RecoveryWindow::Message(), 0, 0, &MessageHandler<&Dlg::OnWindowCall>},
        {WM_NCDESTROY, 0, 0, &MessageHandler<&Dlg::OnNcDestroy>},
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

void CR58_QN_RecoveryDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LOG_EDIT, m_editLog);
    DDX_Control(pDX, IDOK, m_btnStart);
    DDX_Control(pDX, IDCANCEL, m_btnExit);
    DDX_Control(pDX, IDC_INSTALL_DRIVER, m_btnDriver);
}

BOOL CR58_QN_RecoveryDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Has to come before a click can start a run, since until then window calls have no dialog to
    // go to.
    m_window->Attach(m_hWnd);

    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    CreateFixedsys(m_fontButton, 36, 18);
    CreateFixedsys(m_fontDriver, 24, 10);
    CreateFixedsys(m_fontLog, 36, 15);

    GiveFont(m_editLog, m_fontLog);
    GiveFont(m_btnDriver, m_fontDriver);
    GiveFont(m_btnStart, m_fontButton);
    GiveFont(m_btnExit, m_fontButton);

    CString strText;
    strText.LoadString(IDS_TITLE);
    // Written straight to the control, not through m_state, so the title is not recorded as shown
    // text and the first ShowText replaces it.
    m_editLog.SetWindowText(strText.GetString());
    ::SetWindowTextA(m_hWnd, strText.GetString());

    // LoadString empties strText when an id is missing, so a button would then get a blank label,
    // not the previous button's text.
    strText.LoadString(IDS_INSTALL_DRIVER);
    m_btnDriver.SetWindowText(strText.GetString());
    strText.LoadString(IDS_START);
    m_btnStart.SetWindowText(strText.GetString());
    strText.LoadString(IDS_EXIT);
    m_btnExit.SetWindowText(strText.GetString());

    return TRUE;
}

void CR58_QN_RecoveryDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    // Constructed only when minimised, as the base handler does the painting otherwise. It
    // validates the update region; without that Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = ::GetSystemMetrics(SM_CXICON);
    const int cyIcon = ::GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    const int x = ui::MinimizedIconOffset(rect.right - rect.left, cxIcon);
    const int y = ui::MinimizedIconOffset(rect.bottom - rect.top, cyIcon);
    ::DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
}

// Win32 lets icon and cursor handles stand in for each other, so the cast is enough.
HCURSOR CR58_QN_RecoveryDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CR58_QN_RecoveryDlg::OnBnClickedStart() {
    // Must not wait for a run's thread: that thread may itself be blocked in SendMessage until
    // this one handles its call, and both would hang.
    m_actions.start(m_state);
    m_editLog.SetFocus();
}

void CR58_QN_RecoveryDlg::OnBnClickedInstallDriver() { m_actions.installDriver(m_state); }

// lParam is passed on unread, because Perform follows it as a pointer only after finding it among
// the queued calls.
LRESULT CR58_QN_RecoveryDlg::OnWindowCall(WPARAM wParam, LPARAM lParam) {
    return m_window->Perform(wParam, lParam);
}

// WM_NCDESTROY is the last message a window gets. Clearing the handle here matters because Windows
// may reuse its value for another window, while a run's threads can still hold m_window.
void CR58_QN_RecoveryDlg::OnNcDestroy() { m_window->Attach(nullptr); }
