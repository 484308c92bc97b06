// The Qt window seam: window calls of a run's threads, performed on the GUI thread.
// The calls are handed over under m_lock; the wake-up only tells the GUI thread to look.
#include "ui/recovery_window_qt.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <algorithm>

namespace ui {

QString ControlText(const CString& strText) {
    QString text = QString::fromUtf8(strText.GetString(), strText.GetLength());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

void RecoveryWindow::Attach(const Controls& controls) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_controls = controls;
    m_guiThread = std::this_thread::get_id();
    m_bAttached = true;
}

void RecoveryWindow::Detach() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bAttached = false;
        for (const std::shared_ptr<Call>& call : m_pending) call->bFinished = true;
        m_pending.clear();
    }
    m_finished.notify_all();
}

void RecoveryWindow::PerformPending() {
    m_wakeUp.Clear();
    for (;;) {
        std::shared_ptr<Call> call;
        Controls controls;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_pending.empty()) return;
            call = m_pending.front();
            m_pending.pop_front();
            controls = m_controls;
        }
        // Only this thread detaches, so the controls stay while the work runs.
        (*call->work)(controls);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            call->bFinished = true;
        }
        m_finished.notify_all();
    }
}

void RecoveryWindow::Deliver(const Work& work) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_bAttached || m_wakeUp.Handle() < 0) return;
    if (std::this_thread::get_id() == m_guiThread) {
        // A call of the GUI thread itself, as Start makes it, runs at once.
        const Controls controls = m_controls;
        lock.unlock();
        work(controls);
        return;
    }
    const auto call = std::make_shared<Call>(Call{&work});
    m_pending.push_back(call);
    m_wakeUp.Raise();
    m_finished.wait(lock, [&] { return call->bFinished; });
}

void RecoveryWindow::SetLogText(const CString& strText) {
    Deliver([&](const Controls& controls) { controls.log->setPlainText(ControlText(strText)); });
}

void RecoveryWindow::FocusLog() {
    // As on Windows, only the GUI thread's own request moves the focus; a run's thread leaves
    // it where it is.
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_bAttached || std::this_thread::get_id() != m_guiThread) return;
    QPlainTextEdit* log = m_controls.log;
    lock.unlock();
    log->setFocus();
}

void RecoveryWindow::ScrollLogToEnd() {
    Deliver([](const Controls& controls) {
        // Character 0xFFFF, or the end of any shorter log, as EM_SETSEL places it.
        QTextCursor cursor = controls.log->textCursor();
        cursor.setPosition(std::min(0xFFFF, controls.log->document()->characterCount() - 1));
        controls.log->setTextCursor(cursor);
        controls.log->ensureCursorVisible();
    });
}

void RecoveryWindow::EnableButton(Button button, bool bEnable) {
    Deliver([&](const Controls& controls) {
        QPushButton* target = button == Button::Start  ? controls.start
                              : button == Button::Exit ? controls.exit
                                                       : controls.driver;
        target->setEnabled(bEnable);
    });
}

}  // namespace ui
