// The window seam on Qt: a run's threads change the dialog's controls on the GUI thread.
// Each call is queued for the GUI thread and waits until it has run, or until the dialog lets
// go of the window; the GUI thread never waits for a run's thread.
#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "ui/wake_up.h"
#include "ui/window.h"

class QPlainTextEdit;
class QPushButton;

namespace ui {

// strText as a Qt control shows it: UTF-8, with each CR LF one line break, as an edit control
// shows it on Windows.
QString ControlText(const CString& strText);

// strText as the log box shows it: ControlText, with each command that the hints give to type
// kept whole, so that no line breaks inside one.
QString ShownInLog(const CString& strText);
// What the user copies from the log box's text: the commands as typed.
QString TypedText(QString text);

class RecoveryWindow final : public Window {
  public:
    struct Controls {
        QPlainTextEdit* log;
        QPushButton* start;
        QPushButton* exit;
        QPushButton* driver;
    };

    // On the GUI thread, once its controls exist: from now on calls reach them.
    void Attach(const Controls& controls);
    // On the GUI thread, when the dialog closes: calls waiting now and later do nothing.
    void Detach();
    // Readable while calls wait; the dialog watches it and then calls PerformPending.
    int PendingHandle() const { return m_wakeUp.Handle(); }
    // On the GUI thread: runs every call queued so far, in order.
    void PerformPending();

    void SetLogText(const CString& strText) override;
    void FocusLog() override;
    void ScrollLogToEnd() override;
    void EnableButton(Button button, bool bEnable) override;

  private:
    using Work = std::function<void(const Controls&)>;
    struct Call {
        const Work* work;
        bool bFinished = false;
    };

    // Runs work with the controls on the GUI thread and returns once it has run, or at once
    // when the dialog has let go.
    void Deliver(const Work& work);

    WakeUp m_wakeUp;
    std::mutex m_lock;
    std::condition_variable m_finished;
    bool m_bAttached = false;
    Controls m_controls{};
    std::thread::id m_guiThread;
    std::deque<std::shared_ptr<Call>> m_pending;  // queued, not yet run
};

}  // namespace ui
