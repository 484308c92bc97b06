// The busy-sound loop: the busy cue every 2.5 s while a run works.
#include "recovery/sound_cues.h"
#include "ui/run_state.h"

namespace recovery {

unsigned BusySoundThreadProc(void* pParam) {
    const std::shared_ptr<ui::RunState> owner = ui::TakeThreadParams(pParam);
    ui::RunState& state = *owner;
    const std::uint32_t nSerial = state.RunSerial();

    while (state.m_bBusySound.load() && state.RunSerial() == nSerial) {
        state.Sound().Play(kCueBusy);
        state.Clock().Sleep(kBusyPeriodMs);
    }
    // A newer run owns the sound now; stopping it would cut that run's cues.
    if (state.RunSerial() == nSerial) state.Sound().StopAll();
    return 0;
}

}  // namespace recovery
