// CWinApp: the one application object, found by the entry point, and the framework globals.
// The program's whole life runs inside InitInstance; there is no message loop of the app's own.
#pragma once

#include <string>

#include "platform/cmd_target_win32.h"
#include "platform/windows_win32.h"
#include "platform/wnd_win32.h"

class CWinApp : public CCmdTarget {
  public:
    // Registers this object as the application; there is exactly one, a global.
    CWinApp();
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }

    // Names the registry key that settings would live under. Nothing is written: the
    // program keeps no settings.
    void SetRegistryKey(LPCSTR lpszRegistryKey) { m_strRegistryKey = lpszRegistryKey; }

    // The standard help command (F1). The program ships no help file, so it shows nothing.
    void OnHelp() {}

    CWnd* m_pMainWnd = nullptr;

  private:
    std::string m_strRegistryKey;
};

CWinApp* AfxGetApp();
// The module that holds the program's resources: the exe itself.
HINSTANCE AfxGetResourceHandle();
// Prepares hosting of ActiveX controls; the dialog hosts none, so there is nothing to do.
inline void AfxEnableControlContainer() {}
