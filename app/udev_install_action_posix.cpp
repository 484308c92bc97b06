// Install Driver on Linux, composed: the install's report becomes a note in the log box.
#include "app/udev_install_action_posix.h"

#include <string>
#include <utility>

#include "app/log_box_text.h"

namespace app {

std::function<void(const std::shared_ptr<ui::RunState>&)> UdevInstallAction(
    driver::UdevSystem system) {
    return [system = std::move(system)](const std::shared_ptr<ui::RunState>& state) {
        driver::LaunchUdevRuleInstall(
            system, [state](const std::string& report) { state->ShowNote(LogBoxText(report)); });
    };
}

}  // namespace app
