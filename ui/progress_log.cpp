// The progress log: every text a run reports, shown in the log box.
#include "ui/run_state.h"
#include "ui/string_table.h"

namespace ui {

void RunState::AppendLog(CString strText, bool bShowSetupSuffix) {
    m_nIdleSeconds = 0;
    FocusLog();
    std::lock_guard<std::mutex> lock(m_logLock);
    m_strLog += strText;
    CString strShown = m_strLog;
    if (bShowSetupSuffix) strShown += LoadText(IDS_SETUP_SUFFIX);
    if (auto window = CurrentWindow()) {
        window->SetLogText(strShown);
        window->ScrollLogToEnd();
    }
}

void RunState::EmptyLog() {
    std::lock_guard<std::mutex> lock(m_logLock);
    m_strLog.Empty();
}

CString RunState::GetLog() const {
    std::lock_guard<std::mutex> lock(m_logLock);
    return m_strLog;
}

}  // namespace ui
