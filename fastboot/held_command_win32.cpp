// RunHeldCommand on Windows: the child started as RunCommand starts it, and held while it runs.
// Apart from RunCommand, so that the dialog program carries none of the holding.
#include <windows.h>

#include "fastboot/command_runner.h"
#include "fastboot/piped_child_win32.h"
#include "platform/held_children_win32.h"

namespace fastboot {

CString RunHeldCommand(const Command& command) {
    return RunPiped(
        command,
        [&](HANDLE hWrite, PROCESS_INFORMATION& process) {
            return platform::StartHeldChild([&]() -> HANDLE {
                return StartPipedChild(command, hWrite, process) ? process.hProcess : nullptr;
            });
        },
        platform::ReleaseChild);
}

}  // namespace fastboot
