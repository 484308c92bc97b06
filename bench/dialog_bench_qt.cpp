// The Linux dialog on the offscreen platform: the time from the program's start to its dialog
// on screen, and the peak memory of the dialog through a whole run of the simulated device.
// Run from the build tree: bench/tavik_dialog_bench. It starts itself again as the measured
// program, in a copy of the user folder, composed as tavik-recovery composes its dialog.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/dialog_composition.h"
#include "tests/cli/user_folder_copy.h"
#include "tests/support/child_process_posix.h"
#include "ui/recovery_dlg_qt.h"

namespace {

constexpr const char* kMeasuredFlag = "--measured";

// The process's peak resident set, as the kernel counts it.
std::string PeakMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return line;
    }
    return "VmHWM: unknown";
}

// Reports "shown" at the dialog's first paint, presses Start, and reports the peak memory once
// the log says the run has ended.
class Probe final : public QObject {
  public:
    explicit Probe(CR58_QN_RecoveryDlg& dlg) : m_dlg(dlg) { dlg.installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_bShown) {
            m_bShown = true;
            std::puts("shown");
            std::fflush(stdout);
            QTimer::singleShot(0, this, [this] { Start(); });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void Start() {
        auto* log = m_dlg.findChild<QPlainTextEdit*>();
        connect(log, &QPlainTextEdit::textChanged, this, [this, log] {
            const QString text = log->toPlainText();
            if (text.endsWith("Completed.") || text.endsWith("Error : Flashing failed.")) {
                std::printf("%s\n%s\n", text.endsWith("Completed.") ? "completed" : "failed",
                            PeakMemory().c_str());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            }
        });
        for (QPushButton* button : m_dlg.findChildren<QPushButton*>()) {
            if (button->isDefault()) button->click();
        }
    }

    CR58_QN_RecoveryDlg& m_dlg;
    bool m_bShown = false;
};

int Measured(int argc, char** argv) {
    QApplication application(argc, argv);
    CR58_QN_RecoveryDlg dlg(
        app::ComposeDialogActions("tavik-recovery", [](const std::shared_ptr<ui::RunState>&) {}));
    Probe probe(dlg);
    dlg.show();
    const int nResult = QApplication::exec();
    std::fflush(nullptr);
    std::_Exit(nResult);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == kMeasuredFlag) return Measured(argc, argv);

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    testing_support::UserFolderCopy folder("dialog-bench");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const auto start = std::chrono::steady_clock::now();
    testing_support::Child measured({self, kMeasuredFlag});
    if (!measured.ReadUntil("shown\n")) {
        std::fprintf(stderr, "the dialog never showed:\n%s\n", measured.Output().c_str());
        return 1;
    }
    const std::chrono::duration<double, std::milli> shown =
        std::chrono::steady_clock::now() - start;
    const testing_support::ChildOutcome outcome = measured.Finish();
    std::printf("start to dialog on screen (offscreen): %.1f ms (bound: 500 ms)\n", shown.count());
    // The output also holds what the sound library says about the machine's sound devices.
    const bool bCompleted = outcome.output.find("\ncompleted\n") != std::string::npos;
    const std::size_t peak = outcome.output.find("VmHWM:");
    std::printf("peak memory through a whole simulated run (%s): %s\n",
                bCompleted ? "completed" : "not completed",
                peak == std::string::npos
                    ? "unknown"
                    : outcome.output.substr(peak, outcome.output.find('\n', peak) - peak).c_str());
    return outcome.status == 0 && bCompleted && shown.count() <= 500.0 ? 0 : 1;
}
