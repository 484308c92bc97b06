// The window seam: everything a run's threads do to the dialog.
// Each call returns once the dialog shows the change; the dialog's thread never waits for a run.
#pragma once

#include "platform/cstring.h"

namespace ui {

enum class Button { Start, Exit, Driver };

class Window {
  public:
    virtual ~Window() = default;
    // Replaces the log's whole text.
    virtual void SetLogText(const CString& strText) = 0;
    // Asks for the keyboard focus on the log.
    virtual void FocusLog() = 0;
    // Puts the caret at the end of the log (EM_SETSEL 0xFFFF, 0xFFFF) and scrolls to it.
    virtual void ScrollLogToEnd() = 0;
    virtual void EnableButton(Button button, bool bEnable) = 0;
};

}  // namespace ui
