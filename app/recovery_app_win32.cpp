// Start-up: common controls, the framework, the modal main dialog, then the end of the program.
// Threads of a run still going when the dialog closes end with the process.
#include "app/recovery_app_win32.h"

#include <commctrl.h>

#include "app/dialog_composition.h"
#include "driver/installer_launch_win32.h"
#include "platform/system_library_win32.h"
#include "ui/recovery_dlg_win32.h"

// The one application object, built before the entry point runs.
CR58_QN_RecoveryApp theApp;

const MessageMap* CR58_QN_RecoveryApp::GetMessageMap() const {
    static const MessageEntry entries[] = {
        {WM_COMMAND, 0, ID_HELP, &MessageHandler<&CR58_QN_RecoveryApp::OnHelp>},
    };
    static const MessageMap map{CWinApp::GetMessageMap(), entries};
    return &map;
}

BOOL CR58_QN_RecoveryApp::InitInstance() {
    INITCOMMONCONTROLSEX initCtrls{};
    initCtrls.dwSize = sizeof(initCtrls);
    initCtrls.dwICC = ICC_WIN95_CLASSES;
    // From System32: comctl32 is not one of the system's known DLLs.
    using InitCommonControlsExFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    if (const auto pfnInit = platform::SystemFunction<InitCommonControlsExFn>(
            L"comctl32.dll", "InitCommonControlsEx")) {
        pfnInit(&initCtrls);
    }

    CWinApp::InitInstance();
    AfxEnableControlContainer();
    SetRegistryKey("Local AppWizard-Generated Applications");

    {
        // The driver installer speaks through its own window.
        CR58_QN_RecoveryDlg dlg(app::ComposeDialogActions(
            "Tavik_Recovery.exe",
            [](const std::shared_ptr<ui::RunState>&) { driver::LaunchDriverInstaller(); }));
        m_pMainWnd = &dlg;
        dlg.DoModal();
    }
    m_pMainWnd = nullptr;

    // The dialog has closed: end the program rather than enter a message loop.
    return FALSE;
}
