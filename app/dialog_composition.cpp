// The dialog programs' one composition of the run.
#include "app/dialog_composition.h"

#include <memory>
#include <utility>

#include "fastboot/command_runner.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "recovery/image_checks.h"
#include "recovery/recovery_sequence.h"

namespace app {

ui::DialogActions ComposeDialogActions(
    std::function<void(const std::shared_ptr<ui::RunState>&)> installDriver) {
    return ui::DialogActions{
        ui::RunServices{platform::MakeSystemClock(), platform::MakeSystemSound(),
                        std::make_shared<fastboot::ConsoleCommandRunner>(),
                        std::make_shared<recovery::FolderImageCheck>()},
        &recovery::StartRun, std::move(installDriver)};
}

}  // namespace app
