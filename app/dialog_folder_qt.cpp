// The folder chooser and the remembered folder, through Qt: QFileDialog uses the desktop's own
// chooser (through its portal where there is one), QSettings the XDG config folder.
#include "app/dialog_folder_qt.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>

#include "app/dialog_folder.h"
#include "ui/recovery_window_qt.h"
#include "ui/string_table.h"

namespace app {
namespace {

const QString kFolderKey = QStringLiteral("folder");

QSettings UserSettings() {
    return QSettings(QStringLiteral("tavik-recovery"), QStringLiteral("tavik-recovery"));
}

// Paths go to and from Qt as the system's bytes, so a name that is not UTF-8 survives.
QString ShownPath(const std::filesystem::path& folder) {
    return QFile::decodeName(QByteArray::fromStdString(folder.native()));
}

}  // namespace

std::optional<std::filesystem::path> RememberedFolder() {
    const QByteArray folder = UserSettings().value(kFolderKey).toByteArray();
    if (folder.isEmpty()) return std::nullopt;
    return std::filesystem::path(folder.toStdString());
}

void RememberFolder(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    UserSettings().setValue(kFolderKey,
                            QByteArray::fromStdString((error ? folder : absolute).native()));
}

std::optional<std::filesystem::path> AskForFolder(const std::filesystem::path& start,
                                                  bool startRefused) {
    const QString title = ui::ControlText(LoadText(IDS_TITLE));
    std::optional<std::filesystem::path> refused;
    if (startRefused) refused = start;
    QString at = ShownPath(start);
    for (;;) {
        if (refused) {
            QMessageBox::warning(nullptr, title, QString::fromStdString(RefusalText(*refused)));
        }
        const QString chosen = QFileDialog::getExistingDirectory(
            nullptr, title + QStringLiteral(": choose the folder that holds fastboot_images"), at);
        if (chosen.isEmpty()) return std::nullopt;
        const std::filesystem::path folder(QFile::encodeName(chosen).toStdString());
        if (const auto work = WorkFolderFor(folder, &HoldsImages)) return work;
        refused = folder;
        at = chosen;
    }
}

}  // namespace app
