// tavik-recovery: the Linux dialog program. Chooses its folder, shows the modal main dialog,
// then ends the program, threads of a run that is still going included.
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/dialog_composition.h"
#include "app/dialog_folder.h"
#include "app/dialog_folder_qt.h"
#include "app/run_transcripts.h"
#include "app/session_end_qt.h"
#include "app/udev_install_action_posix.h"
#include "driver/udev_rule_posix.h"
#include "platform/program_file.h"
#include "ui/recovery_dlg_qt.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitNoDisplay = 6;

void SayNoDisplay() {
    const char* const display = std::getenv("DISPLAY");
    const char* const wayland = std::getenv("WAYLAND_DISPLAY");
    std::string where = "there is none here";
    if (display && *display) where = std::string("DISPLAY ") + display + " cannot be opened";
    if (wayland && *wayland)
        where = std::string("WAYLAND_DISPLAY ") + wayland + " cannot be opened";
    std::fprintf(stderr,
                 "tavik-recovery: needs a graphical session (X11 or Wayland), and %s; in a "
                 "terminal, use tavik-recovery-cli\n",
                 where.c_str());
}

// Qt's messages while it opens the display: held back, and on its fatal failure (no display it
// can open) replaced by our one line and status, in place of its abort.
std::vector<QString>* g_heldMessages = nullptr;

void HoldOrFail(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        SayNoDisplay();
        _exit(kExitNoDisplay);
    }
    g_heldMessages->push_back(qFormatLogMessage(type, context, message));
}

// Whether WAYLAND_DISPLAY names a socket that is there. Asked first, because the Wayland client
// library writes its own complaint to stderr when it cannot even look for one.
bool WaylandSocketThere() {
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty()) return false;
    if (name.startsWith('/')) return QFileInfo::exists(QFile::decodeName(name));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QFile::decodeName(runtime + '/' + name));
}

// Opens the display: Wayland natively where the session has one, else X11 (XWayland too).
std::unique_ptr<QApplication> OpenDisplay(int& argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (WaylandSocketThere()) {
            qputenv("QT_QPA_PLATFORM", "wayland;xcb");
        } else if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
            qputenv("QT_QPA_PLATFORM", "xcb");
        } else {
            SayNoDisplay();
            return nullptr;
        }
    }
    std::vector<QString> held;
    g_heldMessages = &held;
    const QtMessageHandler previous = qInstallMessageHandler(HoldOrFail);
    // Takes the toolkit's own options out of argv.
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    g_heldMessages = nullptr;
    for (const QString& message : held) std::fprintf(stderr, "%s\n", qPrintable(message));
    return application;
}

// Ends the process at once, without the program's teardown beneath the toolkit: a stalled
// run's threads may still be going, as the system ends a Windows program's threads, and the
// desktop's libraries that the folder chooser used leave their own allocations behind.
[[noreturn]] void Leave(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

std::string Shown(const std::filesystem::path& folder) {
    const std::u8string text = folder.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

int main(int argc, char* argv[]) {
    // Help and version need no display.
    {
        const app::DialogCommandLine early =
            app::ParseDialogCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (early.help || early.version) {
            std::fputs(early.help ? app::kDialogUsage : app::kDialogVersion, stdout);
            return 0;
        }
    }
    std::unique_ptr<QApplication> application = OpenDisplay(argc, argv);
    if (!application) return kExitNoDisplay;

    const app::DialogCommandLine commandLine =
        app::ParseDialogCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!commandLine.error.empty()) {
        std::fprintf(stderr, "tavik-recovery: %s (see --help)\n", commandLine.error.c_str());
        return kExitUsage;
    }
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    const std::optional<std::filesystem::path> remembered = app::RememberedFolder();
    std::optional<std::filesystem::path> folder = app::StartFolder(
        commandLine, current, platform::ProgramFolder(), remembered, &app::HoldsImages);
    // A folder argument that gives none to work in, as a file manager may hand one over: asked
    // for in a window, as a chosen folder that gives none is.
    const bool refused = commandLine.folder && !folder;
    if (refused) {
        std::fprintf(stderr,
                     "tavik-recovery: %s; give the folder that holds the firmware images (see "
                     "--help)\n",
                     app::NoImagesMessage(*commandLine.folder).c_str());
    }
    if (!folder) {
        const char* const home = std::getenv("HOME");
        folder = app::AskForFolder(refused      ? *commandLine.folder
                                   : remembered ? *remembered
                                   : home       ? std::filesystem::path(home)
                                                : current,
                                   refused);
        if (!folder) Leave(refused ? kExitUsage : 0);  // the user gave up
        app::RememberFolder(*folder);
    } else if (commandLine.folder) {
        app::RememberFolder(*folder);
    }
    const std::string note = app::ImagesNote(*folder);
    if (!note.empty()) std::fprintf(stderr, "tavik-recovery: %s\n", note.c_str());
    // The run finds fastboot, the images and the sounds relative to the current directory.
    std::filesystem::current_path(*folder, error);
    if (error) {
        std::fprintf(stderr, "tavik-recovery: cannot work in '%s': %s\n", Shown(*folder).c_str(),
                     error.message().c_str());
        return kExitUsage;
    }

    {
        ui::DialogActions actions =
            app::ComposeDialogActions("tavik-recovery",
                                      app::UdevInstallAction(driver::MachineUdevSystem()));
        app::EndWithTheSession(*application, app::RecordEachRun(actions, app::TranscriptFolder()));
        CR58_QN_RecoveryDlg dlg(std::move(actions));
        // Which folder the run works in, before anything is sent to the device.
        dlg.setWindowTitle(dlg.windowTitle() + QStringLiteral(" \u2014 ") +
                           QFile::decodeName(QByteArray::fromStdString(
                               std::filesystem::current_path(error).native())));
        dlg.exec();
    }
    // The toolkit's teardown hands what the user copied to the desktop's clipboard manager, as
    // the plain text it is: the log's own copy would be rendered only then, by a toolkit half
    // torn down.
    QClipboard* const clipboard = QGuiApplication::clipboard();
    for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        if ((mode == QClipboard::Clipboard && clipboard->ownsClipboard()) ||
            (mode == QClipboard::Selection && clipboard->ownsSelection())) {
            clipboard->setText(clipboard->text(mode), mode);
        }
    }
    application.reset();
    Leave(0);
}
