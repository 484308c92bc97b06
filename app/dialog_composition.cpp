// The dialog programs' one composition of the run.
#include "app/dialog_composition.h"

#include <memory>
#include <string>
#include <utility>

#include "fastboot/command_runner.h"
#include "platform/clock.h"
#include "platform/device_claim.h"
#include "platform/keep_awake.h"
#include "platform/sound.h"
#include "recovery/image_checks.h"
#include "recovery/recovery_sequence.h"

namespace app {

// Bundles the services, the Start action and the driver step into one value. strProgram is moved
// into the Start action, which outlives this call and needs the name at each press.
ui::DialogActions ComposeDialogActions(
    std::string strProgram,
    std::function<void(const std::shared_ptr<ui::RunState>&)> installDriver) {
    // The first Start claims the devices for as long as the program runs.
    const auto start = [strProgram = std::move(strProgram)](
                           const std::shared_ptr<ui::RunState>& state) {
        std::string other;
        // The claim comes before StartRun, so a refused start sends nothing to a device. On
        // refusal, other holds the name of the program that has the claim, for the note below.
        if (!platform::ClaimDevices(strProgram, other)) {
            state->ShowNote(CString("Not started: " + other +
                                    " is recovering on this computer. Every Tavik QM answers to "
                                    "the same serial, so only one recovery at a time may write "
                                    "to one; press Start again once it has ended."));
            // Tells the caller that no run began, in the same way as a failed StartRun.
            return false;
        }
        return recovery::StartRun(state);
    };
    // Filled by position, so the order here must follow the members of RunServices and
    // DialogActions.
    return ui::DialogActions{
        ui::RunServices{platform::MakeSystemClock(), platform::MakeSystemSound(),
                        std::make_shared<fastboot::ConsoleCommandRunner>(),
                        std::make_shared<recovery::FolderImageCheck>(),
                        platform::MakeSystemWakefulness()},
        start, std::move(installDriver)};
}

}  // namespace app
