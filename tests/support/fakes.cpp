// The recording fakes.
#include "tests/support/fakes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {
namespace {

const char* ButtonName(ui::Button button) {
    switch (button) {
        case ui::Button::Start:
            return "Start";
        case ui::Button::Exit:
            return "Exit";
        case ui::Button::Driver:
            return "Driver";
    }
    return "?";
}

}  // namespace

// The lock covers only the stored text and is released before Add takes the log's own lock, so the
// two are never held together.
void RecordingWindow::SetLogText(const CString& strText) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_text = strText.str();
    }
    m_log->Add("text:" + strText.str());
}

void RecordingWindow::FocusLog() { m_log->Add("focus"); }

void RecordingWindow::ScrollLogToEnd() { m_log->Add("scroll"); }

void RecordingWindow::EnableButton(ui::Button button, bool bEnable) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_enabled[button] = bEnable;
    }
    m_log->Add(std::string("enable:") + ButtonName(button) + "=" + (bEnable ? "1" : "0"));
}

std::string RecordingWindow::Text() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_text;
}

bool RecordingWindow::Enabled(ui::Button button) const {
    std::lock_guard<std::mutex> lock(m_lock);
    // All three buttons are in the map from the start, as enabled; at() throws for a value outside
    // them rather than adding an entry.
    return m_enabled.at(button);
}

void RecordingSound::Play(const CString& strPath) {
    m_log->Add("play:" + strPath.str());
    if (m_during) m_during(strPath.str());
}

fastboot::Reply ScriptedRunner::Run(const fastboot::Command& command) {
    const std::string line = command.Line();
    int nCall = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Numbers start at 0 and are handed out under the lock, so concurrent callers get
        // different ones. The script and the sleep run outside it and may overlap.
        nCall = m_nCalls++;
    }
    m_log->Add("run:" + line);
    if (nCall >= kCallBudget) {
        // Calls 0 to 9999 are answered by the script. Call 10000 records the failure, and later
        // ones stay silent so the report is not repeated. ADD_FAILURE does not stop the test, so
        // each of them goes on to the long sleep and an empty output.
        if (nCall == kCallBudget) {
            ADD_FAILURE() << "more than " << kCallBudget << " commands sent, the last: " << line;
        }
        constexpr std::uint32_t kHourMs = 60 * 60 * 1000;
        m_clock.Sleep(kHourMs);
        return fastboot::ReplyTo(command, CString());
    }
    const Answer answer = m_script(line, nCall);
    if (answer.nMilliseconds > 0) m_clock.Sleep(answer.nMilliseconds);
    return fastboot::ReplyTo(command, CString(answer.output));
}

std::string Fixture(const std::string& name) {
    std::ifstream file(std::string(TAVIK_FIXTURES_DIR) + "/fastboot-output/" + name,
                       std::ios::binary);
    if (!file) throw std::runtime_error("missing fixture " + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace testing_support
