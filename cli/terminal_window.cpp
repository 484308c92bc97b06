// Turning the log box's successive texts into terminal lines.
#include "cli/terminal_window.h"

#include "ui/string_table.h"

namespace cli {
namespace {

// Prints a log that arrives as ever longer whole texts. SetLogText compares each new text with
// m_screen, prints the lines completed since m_printed and, on a terminal, shows the unfinished
// rest as a status line that can be erased and redrawn. Enabling Start marks the run as over and
// wakes WaitForEnd. One mutex guards the screen text, the status line and the progress; the
// private helpers expect the caller to hold it. After Close, new texts and button changes are
// ignored.
bool StartsWith(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The heading of the last step line in text: "[k of 10] <verb> <what>."
std::string LastStep(const std::string& text) {
    // A step counts only at the start of a line. In "[1 of 10] A.\r\n[2 of 10] B. x" the last
    // "\n[" precedes the second heading, + 1 skips the newline, and the cut after the first full
    // stop gives "[2 of 10] B."; without a full stop the rest of the text is taken.
    std::size_t at = text.rfind("\n[");
    at = at == std::string::npos ? (StartsWith(text, "[") ? 0 : std::string::npos) : at + 1;
    if (at == std::string::npos) return {};
    const std::size_t stop = text.find('.', at);
    return text.substr(at, stop == std::string::npos ? std::string::npos : stop + 1 - at);
}

}  // namespace

TerminalWindow::TerminalWindow(std::ostream& out, platform::Terminal terminal)
    : m_out(out),
      m_terminal(terminal),
      m_marker(LoadText(IDS_SETUP_SUFFIX).str()),
      m_prompt(LoadText(IDS_CONNECT_PROMPT).str()),
      m_connected(LoadText(IDS_CONNECTED).str()),
      m_completed(LoadText(IDS_COMPLETED).str()) {}

void TerminalWindow::EraseStatus() {
    if (m_terminal == platform::Terminal::kPlain) {
        m_out << '\r' << std::string(m_statusWidth, ' ') << '\r';
    } else {
        m_out << "\r\x1b[K";
    }
    m_statusWidth = 0;
}

void TerminalWindow::PrintLine(const std::string& line) {
    if (m_statusWidth > 0) EraseStatus();
    m_out << line << '\n';
}

void TerminalWindow::DrawStatus(const std::string& status) {
    EraseStatus();
    m_out << status;
    m_status = status;
    m_statusWidth = status.size();
}

void TerminalWindow::SetLogText(const CString& strText) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_closed) return;
    std::string body = strText.str();
    const bool marked = EndsWith(body, m_marker);
    if (marked) body.resize(body.size() - m_marker.size());

    if (body == m_prompt || body == m_connected) {
        // Notices the run shows directly: printed at once, whole.
        PrintLine(body);
        m_screen = body;
        m_printed = body.size();
    } else {
        if (!StartsWith(body, m_screen)) {
            // The log replaced a notice or an earlier run's log: start afresh.
            m_screen.clear();
            m_printed = 0;
        }
        m_screen = body;
        // With "a\r\nbc" and m_printed 0, the break is found at 1, "a" is printed and m_printed
        // becomes 3, so "bc" stays as the tail.
        for (std::size_t end = m_screen.find("\r\n", m_printed); end != std::string::npos;
             end = m_screen.find("\r\n", m_printed)) {
            PrintLine(m_screen.substr(m_printed, end - m_printed));
            m_printed = end + 2;
        }
        const std::string tail = m_screen.substr(m_printed);
        if (m_terminal != platform::Terminal::kNone) {
            if (!tail.empty() || marked) DrawStatus(tail + (marked ? m_marker : ""));
        } else if (!marked && !tail.empty()) {
            // Without the marker nothing is being worked on: a final text or a report.
            PrintLine(tail);
            // Counts the tail as printed, or FinishLine would print it a second time.
            m_printed = m_screen.size();
        }
        const std::string step = LastStep(m_screen);
        if (!step.empty()) m_progress.step = step;
    }
    m_out.flush();
}

void TerminalWindow::EnableButton(ui::Button button, bool bEnable) {
    if (button != ui::Button::Start || !bEnable) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_closed) return;
        m_progress.over = true;
        // The verdict is read from the last text shown, so the final log text has to arrive before
        // Start is enabled.
        m_progress.completed = EndsWith(m_screen, m_completed);
    }
    m_changed.notify_all();
}

TerminalWindow::Progress TerminalWindow::WaitForEnd(std::chrono::milliseconds nTimeout) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait_for(lock, nTimeout, [this] { return m_progress.over; });
    return m_progress;
}

void TerminalWindow::FinishLine() {
    std::lock_guard<std::mutex> lock(m_lock);
    FinishLineLocked();
}

void TerminalWindow::Note(std::ostream& to, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_lock);
    const std::size_t drawn = m_statusWidth;
    if (drawn > 0) EraseStatus();
    // The two streams may buffer separately: the erase must reach the terminal before the other
    // stream's text, or it could wipe that text.
    m_out.flush();
    to << text << std::endl;
    if (drawn > 0) DrawStatus(m_status);
    m_out.flush();
}

void TerminalWindow::Close() {
    std::lock_guard<std::mutex> lock(m_lock);
    FinishLineLocked();
    m_closed = true;
}

// The caller holds m_lock. The mutex is not recursive, so Close calls this and not FinishLine,
// which would lock it again.
void TerminalWindow::FinishLineLocked() {
    const std::string tail = m_screen.substr(m_printed);
    if (!tail.empty()) {
        PrintLine(tail);
    } else if (m_statusWidth > 0) {
        EraseStatus();
    }
    m_printed = m_screen.size();
    m_out.flush();
}

}  // namespace cli
