// CR58_QN_RecoveryDlg on Qt: the program's one window, a log above Start, Install Driver and
// Exit, laid out from the dialog template, and as a whole smaller where that does not fit the
// screen. A run's shared state lives in m_state, which the run's threads co-own, so they may
// outlive the dialog.
#pragma once

#include <QDialog>
#include <memory>

#include "ui/dialog_actions.h"
#include "ui/dialog_units.h"
#include "ui/recovery_window_qt.h"
#include "ui/run_state.h"

class QPlainTextEdit;
class QPushButton;
class QSocketNotifier;

class CR58_QN_RecoveryDlg final : public QDialog {
  public:
    explicit CR58_QN_RecoveryDlg(ui::DialogActions actions);
    // The window calls of its runs go through pWindow, which the dialog attaches to its controls.
    CR58_QN_RecoveryDlg(std::shared_ptr<ui::RecoveryWindow> pWindow, ui::DialogActions actions);
    ~CR58_QN_RecoveryDlg() override;

    // The cancel command (Exit, Escape, the window manager's close) acts only while Exit is
    // enabled.
    void reject() override;
    // The dialog closes: window calls of its runs, waiting or to come, are skipped.
    void done(int nResult) override;

  protected:
    // Where the window goes, and how large its frame is, is known only once it shows.
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void OnBnClickedStart();
    void OnBnClickedInstallDriver();
    // Lays the dialog out at the largest share of its design, all of it at most, at which the
    // window and its frame fit the available area of its screen, and keeps them inside it.
    void FitToScreen();
    void LayOut(double share);

    QPlainTextEdit* m_editLog;
    QPushButton* m_btnStart;
    QPushButton* m_btnDriver;
    QPushButton* m_btnExit;
    ui::BaseUnits m_base;  // of the template's font, which sizes the design
    double m_share = 0.0;  // of the design, as laid out
    bool m_bScreenWatched = false;

    std::shared_ptr<ui::RecoveryWindow> m_window;
    ui::DialogActions m_actions;
    // Holds m_nIdleSeconds, m_bBusySound and m_strLog, shared with the run's threads.
    std::shared_ptr<ui::RunState> m_state;
    // Watches the window's handle; goes before the window that owns the handle.
    std::unique_ptr<QSocketNotifier> m_pendingCalls;
};
