// tavik-recovery: the Linux dialog program. Chooses its folder, shows the modal main dialog,
// then ends the program, threads of a run that is still going included.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/dialog_composition.h"
#include "app/dialog_folder.h"
#include "app/udev_install_action_posix.h"
#include "driver/udev_rule_posix.h"
#include "ui/recovery_dlg_qt.h"

int main(int argc, char* argv[]) {
    // Takes the toolkit's own options out of argv.
    QApplication application(argc, argv);

    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    const auto folder =
        app::DialogFolder(std::vector<std::string>(argv + 1, argv + argc), current,
                          QCoreApplication::applicationDirPath().toStdString(), &app::HoldsImages);
    if (!folder) {
        std::fputs("usage: tavik-recovery [FOLDER]\n", stderr);
        return 2;
    }
    // The run finds fastboot, the images and the sounds relative to the current directory.
    std::filesystem::current_path(*folder, error);
    if (error) {
        std::fprintf(stderr, "tavik-recovery: cannot work in %s: %s\n", folder->c_str(),
                     error.message().c_str());
        return 2;
    }

    {
        CR58_QN_RecoveryDlg dlg(
            app::ComposeDialogActions(app::UdevInstallAction(driver::MachineUdevSystem())));
        dlg.exec();
    }
    // A stalled run's threads may still be going: end the process at once, as the system ends
    // a Windows program's threads, without running the program's teardown beneath them.
    std::fflush(nullptr);
    std::_Exit(0);
}
