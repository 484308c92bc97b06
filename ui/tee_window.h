// A window seam that shows a run in two places: a terminal or a dialog, and a transcript.
#pragma once

#include <memory>

#include "ui/window.h"

namespace ui {

class TeeWindow final : public Window {
  public:
    TeeWindow(std::shared_ptr<Window> first, std::shared_ptr<Window> second)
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
    void EnableButton(Button button, bool bEnable) override {
        m_first->EnableButton(button, bEnable);
        m_second->EnableButton(button, bEnable);
    }

  private:
    const std::shared_ptr<Window> m_first;
    const std::shared_ptr<Window> m_second;
};

}  // namespace ui
