// Leaves Tavik_Recovery.exe on screen after a successful run, for scripts/screenshot.sh:
// prints "READY left top right bottom", then ends the program at a line on its input.
#include <cstdio>
#include <iostream>
#include <string>

#include "tests/e2e/app_session_win32.h"
#include "ui/resource_ids.h"

int main() {
    e2e::AppSession app("reboot-absent 2\n");
    if (!app.Opened()) return 1;
    app.Click(IDOK);
    const bool bDone = e2e::AppSession::WaitUntil(
        [&] { return app.IsEnabled(IDOK) && app.Text(IDC_LOG_EDIT).ends_with("Completed."); },
        std::chrono::seconds(90));
    if (!bDone) return 1;
    RECT rect;
    ::GetWindowRect(app.Dialog(), &rect);
    std::printf("READY %ld %ld %ld %ld\n", rect.left, rect.top, rect.right, rect.bottom);
    std::fflush(stdout);
    std::string strLine;
    std::getline(std::cin, strLine);
    return 0;
}
