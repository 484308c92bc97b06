// The inactivity watchdog of a run: one tick a second, counting from the last progress text.
#include "recovery/watchdog.h"

#include "recovery/sound_cues.h"
#include "ui/run_state.h"
#include "ui/string_table.h"

namespace recovery {

unsigned WatchdogThreadProc(void* pParam) {
    const std::shared_ptr<ui::RunState> owner = ui::TakeThreadParams(pParam);
    ui::RunState& state = *owner;
    const std::uint32_t nSerial = state.RunSerial();

    while (state.RunSerial() == nSerial) {
        const std::int32_t nCount = state.TickIdle();
        if (nCount < 0) break;
        if (nCount >= kFailureTicks) {
            state.Sound().Play(kCueFailure);
            // The run may have ended since the tick; its end must stay the end.
            state.AppendLogForRun(nSerial, LoadText(IDS_FAILED), false);
        } else if (nCount >= kExitReleaseTicks) {
            state.EnableButton(ui::Button::Exit, true);
        }
        state.Clock().Sleep(kWatchdogTickMs);
    }
    return 0;
}

}  // namespace recovery
