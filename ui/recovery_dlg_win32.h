// CR58_QN_RecoveryDlg: the program's one window, a log above Start, Install Driver and Exit.
// A run's shared state lives in m_state, which the run's threads co-own, so they may outlive it.
#pragma once

#include <memory>

#include "platform/dialog_win32.h"
#include "platform/gdi_win32.h"
#include "platform/windows_win32.h"
#include "ui/dialog_actions.h"
#include "ui/recovery_window_win32.h"
#include "ui/run_state.h"

class CR58_QN_RecoveryDlg : public CDialog {
  public:
    explicit CR58_QN_RecoveryDlg(ui::DialogActions actions);
    // The window calls of its runs go through pWindow, which the dialog attaches to its window.
    CR58_QN_RecoveryDlg(std::shared_ptr<ui::RecoveryWindow> pWindow, ui::DialogActions actions);
    ~CR58_QN_RecoveryDlg() override;

  protected:
    const MessageMap* GetMessageMap() const override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

  private:
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBnClickedStart();
    void OnBnClickedInstallDriver();
    LRESULT OnWindowCall(WPARAM wParam, LPARAM lParam);
    void OnNcDestroy();

    HICON m_hIcon;
    CEdit m_editLog;
    CButton m_btnStart;
    CFont m_fontButton;
    CFont m_fontLog;
    CFont m_fontDriver;
    CButton m_btnExit;
    // Holds m_nIdleSeconds, m_bBusySound and m_strLog, shared with the run's threads.
    std::shared_ptr<ui::RunState> m_state;
    CButton m_btnDriver;

    std::shared_ptr<ui::RecoveryWindow> m_window;
    ui::DialogActions m_actions;
};
