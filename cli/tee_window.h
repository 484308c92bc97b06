// A window seam that shows a run in two places: the terminal and a transcript.
#pragma once

#include <memory>

#include "ui/window.h"

namespace cli {

// Forwards each call to two windows, the first before the second, on the calling thread. It takes
// no lock and keeps no state besides the two shared pointers, which are used unchecked, so neither
// may be null. If the first window throws, the second misses that call.
class TeeWindow final : public ui::Window {
  public:
    TeeWindow(std::shared_ptr<ui::Window> first, std::shared_ptr<ui::Window> second)
        : m_first(std::move(first)), m_second(std::move(second)) {}

    void SetLogText(const CString& strText) override {
        m_first->SetLogText(strText);
        m_second->SetLogText(strText);
    }
    void FocusLog() override {
        m_first->FocusLog();
        m_second->FocusLog();
    }
    void ScrollLogToEnd() override {
        m_first->ScrollLogToEnd();
        m_second->ScrollLogToEnd();
    }
    void EnableButton(ui::Button button, bool bEnable) override {
        m_first->EnableButton(button, bEnable);
        m_second->EnableButton(button, bEnable);
    }

  private:
    const std::shared_ptr<ui::Window> m_first;
    const std::shared_ptr<ui::Window> m_second;
};

}  // namespace cli
