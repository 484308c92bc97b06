// CR58_QN_RecoveryApp: the application object, which shows the main dialog and ends.
// Its one message map entry sends the help command to the framework's handler.
#pragma once

#include "platform/win_app_win32.h"
#include "platform/windows_win32.h"

class CR58_QN_RecoveryApp : public CWinApp {
  public:
    CR58_QN_RecoveryApp() = default;

    BOOL InitInstance() override;

  protected:
    const MessageMap* GetMessageMap() const override;
};
