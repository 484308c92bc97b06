// The Qt window seam: window calls of a run's threads, performed on the GUI thread.
// The calls are handed over under m_lock; the wake-up only tells the GUI thread to look.
#include "ui/recovery_window_qt.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextCursor>
#include <algorithm>

namespace ui {
namespace {

// Between two characters, forbids a line break there; shows nothing.
constexpr char16_t kWordJoiner = u'\u2060';

// The commands the hints give to type: "tavik-recovery-cli --install-udev-rule", "sudo apt
// install fastboot", and the install's command for root, "sudo PROGRAM --install-udev-rule"
// with PROGRAM quoted for the shell where it has to be.
const QRegularExpression& Commands() {
    static const QRegularExpression commands(QStringLiteral(
        "(?:sudo (?:'(?:[^'\\n]|'\\\\'')*'|[^ \\n]+)|tavik-recovery-cli) --install-udev-rule|"
        "sudo apt install fastboot"));
    return commands;
}

// A command no line breaks inside: its spaces are no-break spaces, and a word joiner follows
// each other character after which a line may break (a hyphen, a slash).
QString Unbreakable(const QString& command) {
    QString kept;
    for (const QChar c : command) {
        if (c == u' ') {
            kept += QChar(QChar::Nbsp);
        } else {
            kept += c;
            if (!c.isLetterOrNumber()) kept += QChar(kWordJoiner);
        }
    }
    return kept;
}

}  // namespace

QString ControlText(const CString& strText) {
    QString text = QString::fromUtf8(strText.GetString(), strText.GetLength());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString ShownInLog(const CString& strText) {
    const QString text = ControlText(strText);
    QString shown;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator commands = Commands().globalMatch(text);
         commands.hasNext();) {
        const QRegularExpressionMatch command = commands.next();
        shown += text.mid(from, command.capturedStart() - from) + Unbreakable(command.captured());
        from = command.capturedEnd();
    }
    return shown + text.mid(from);
}

QString TypedText(QString text) {
    text.remove(QChar(kWordJoiner));
    text.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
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
    Deliver([&](const Controls& controls) { controls.log->setPlainText(ShownInLog(strText)); });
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
