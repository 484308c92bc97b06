// The entry point of a program built on CWinApp: runs the application object's InitInstance.
// Linked as an object so the runtime's start-up code finds it; the command line is not read.
#include "platform/win_app_win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    CWinApp* pApp = AfxGetApp();
    if (!pApp) return 0;
    // InitInstance returns once the modal dialog has closed; its FALSE means "end now".
    pApp->InitInstance();
    return pApp->ExitInstance();
}
