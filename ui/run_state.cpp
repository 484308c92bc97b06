// Shared run state: the idle counter's tick and the window calls of a run's threads.
#include "ui/run_state.h"

#include <utility>

namespace ui {

RunState::RunState(std::shared_ptr<Window> window, RunServices services)
    : m_services(std::move(services)), m_window(std::move(window)) {}

std::int32_t RunState::TickIdle() {
    std::int32_t count = m_nIdleSeconds.load();
    // A reset or the stop value written meanwhile makes the exchange fail, so it is never lost.
    while (count >= 0 && !m_nIdleSeconds.compare_exchange_weak(count, count + 1)) {
    }
    return count < 0 ? count : count + 1;
}

void RunState::ResetIdle() {
    std::int32_t count = m_nIdleSeconds.load();
    while (count >= 0 && !m_nIdleSeconds.compare_exchange_weak(count, 0)) {
    }
}

std::shared_ptr<Window> RunState::CurrentWindow() const {
    std::lock_guard<std::mutex> lock(m_windowLock);
    return m_window;
}

void RunState::ShowText(const CString& strText) {
    std::lock_guard<std::mutex> lock(m_logLock);
    m_strShown = strText;
    if (auto window = CurrentWindow()) window->SetLogText(strText);
}

void RunState::FocusLog() {
    if (auto window = CurrentWindow()) window->FocusLog();
}

void RunState::EnableButton(Button button, bool bEnable) {
    if (auto window = CurrentWindow()) window->EnableButton(button, bEnable);
}

void RunState::DetachWindow() {
    std::lock_guard<std::mutex> lock(m_windowLock);
    m_window.reset();
}

}  // namespace ui
