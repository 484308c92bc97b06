// The window seam on a terminal: the log box printed line by line as it grows.
// On a terminal the line being worked on is redrawn in place with its ".. Setup." marker,
// erased with "ESC[K" or, where escape codes would show as text, with spaces.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>

#include "platform/console.h"
#include "ui/window.h"

namespace cli {

class TerminalWindow final : public ui::Window {
  public:
    TerminalWindow(std::ostream& out, platform::Terminal terminal);

    void SetLogText(const CString& strText) override;
    void FocusLog() override {}
    void ScrollLogToEnd() override {}
    void EnableButton(ui::Button button, bool bEnable) override;

    struct Progress {
        bool over = false;       // the run ended and the buttons came back
        bool completed = false;  // it ended with "Completed."
        std::string step;        // the last step heading shown, e.g. "[6 of 10] Flashing kernel."
    };
    // Waits until the run is over or nTimeout has passed, and tells how far it got.
    Progress WaitForEnd(std::chrono::milliseconds nTimeout);
    // Makes the line being worked on permanent, so nothing printed later overwrites it.
    void FinishLine();
    // A line of the runner's own on another stream to the same terminal, on a line of its own:
    // the line being worked on is taken away for it and drawn again below it.
    void Note(std::ostream& to, const std::string& text);
    // Finishes the line and shows nothing of the run from now on: the runner reports instead.
    void Close();

  private:
    void PrintLine(const std::string& line);
    void DrawStatus(const std::string& status);
    void EraseStatus();
    void FinishLineLocked();

    std::ostream& m_out;
    const platform::Terminal m_terminal;
    const std::string m_marker;
    const std::string m_prompt;
    const std::string m_connected;
    const std::string m_completed;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::string m_screen;           // the shown text without its marker
    std::size_t m_printed = 0;      // how much of m_screen is printed for good
    std::string m_status;           // the redrawable status line as drawn
    std::size_t m_statusWidth = 0;  // its characters on the terminal; 0 when none is drawn
    bool m_closed = false;
    Progress m_progress;
};

}  // namespace cli
