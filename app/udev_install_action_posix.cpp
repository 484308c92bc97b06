// Install Driver on Linux, composed: the install's report becomes a note in the log box.
#include "app/udev_install_action_posix.h"

#include <string>
#include <utility>

namespace app {
namespace {

// The report's lines with the log box's line ends, without the last one.
CString LogText(const std::string& report) {
    std::string text;
    for (char c : report) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.resize(text.size() - 2);
    return text;
}

}  // namespace

std::function<void(const std::shared_ptr<ui::RunState>&)> UdevInstallAction(
    driver::UdevSystem system) {
    return [system = std::move(system)](const std::shared_ptr<ui::RunState>& state) {
        driver::LaunchUdevRuleInstall(
            system, [state](const std::string& report) { state->ShowNote(LogText(report)); });
    };
}

}  // namespace app
