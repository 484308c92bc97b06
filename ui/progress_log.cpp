// The progress log: every text a run reports, shown in the log box.
#include "ui/run_state.h"
#include "ui/string_table.h"

namespace ui {

void RunState::AppendLog(CString strText, bool bShowSetupSuffix) {
    std::lock_guard<std::mutex> lock(m_logLock);
    AppendLocked(strText, bShowSetupSuffix);
}

void RunState::AppendLogForRun(std::uint32_t nSerial, CString strText, bool bShowSetupSuffix) {
    std::lock_guard<std::mutex> lock(m_logLock);
    // Tested under the lock that EndRun also takes, so the run cannot end between this test and
    // the append; the serial turns away an earlier run's text once another is counting.
    if (m_nIdleSeconds.load() < 0 || RunSerial() != nSerial) return;
    AppendLocked(strText, bShowSetupSuffix);
}

// The caller already holds m_logLock, which must not be taken again here.
void RunState::AppendLocked(const CString& strText, bool bShowSetupSuffix) {
    ResetIdle();
    FocusLog();
    m_strLog += strText;
    // Rebuilt from the log alone, so an earlier suffix or note disappears with the next append.
    m_strShown = m_strLog;
    if (bShowSetupSuffix) m_strShown += LoadText(IDS_SETUP_SUFFIX);
    if (auto window = CurrentWindow()) {
        window->SetLogText(m_strShown);
        window->ScrollLogToEnd();
    }
}

void RunState::ShowNote(const CString& strNote) {
    std::lock_guard<std::mutex> lock(m_logLock);
    // The note joins only the shown text; GetLog does not return it.
    m_strShown = m_strShown.IsEmpty() ? strNote : m_strShown + "\r\n" + strNote;
    if (auto window = CurrentWindow()) {
        window->SetLogText(m_strShown);
        window->ScrollLogToEnd();
    }
}

void RunState::EndRun() {
    std::lock_guard<std::mutex> lock(m_logLock);
    // m_strShown is kept, so a note shown after the run still follows its text.
    m_strLog.Empty();
    m_nIdleSeconds = -1;
}

CString RunState::GetLog() const {
    std::lock_guard<std::mutex> lock(m_logLock);
    return m_strLog;
}

}  // namespace ui
