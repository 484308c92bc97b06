// The window seam on a terminal: the log box printed line by line as it grows.
// On a terminal the line being worked on is redrawn in place with its ".. Setup." marker.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>

#include "ui/window.h"

namespace cli {

class TerminalWindow final : public ui::Window {
  public:
    TerminalWindow(std::ostream& out, bool interactive);

    void SetLogText(const CString& strText) override;
    void FocusLog() override {}
    void ScrollLogToEnd() override {}
    void EnableButton(ui::Button button, bool bEnable) override;

    struct Progress {
        bool connected = false;  // the device was found
        bool over = false;       // the run ended and the buttons came back
        bool completed = false;  // it ended with "Completed."
        std::string step;        // the last step heading shown, e.g. "[6 of 10] Flashing kernel."
    };
    // Waits until the run is over or nTimeout has passed, and tells how far it got.
    Progress WaitForEnd(std::chrono::milliseconds nTimeout);
    // Makes the line being worked on permanent, so nothing printed later overwrites it.
    void FinishLine();

  private:
    void PrintLine(const std::string& line);
    void DrawStatus(const std::string& status);

    std::ostream& m_out;
    const bool m_interactive;
    const std::string m_marker;
    const std::string m_prompt;
    const std::string m_connected;
    const std::string m_completed;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::string m_screen;        // the shown text without its marker
    std::size_t m_printed = 0;   // how much of m_screen is printed for good
    bool m_statusDrawn = false;  // a redrawable status line stands on the terminal
    Progress m_progress;
};

}  // namespace cli
