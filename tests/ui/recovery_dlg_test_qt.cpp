// The Qt dialog inside this test program on the offscreen platform: its opening state, its keys
// and close requests, a whole run against the simulator in a user folder, and closing mid-run
// while a run's thread waits inside a window call.
#include <gtest/gtest.h>
#include <poll.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "fastboot/command_runner.h"
#include "platform/sound.h"
#include "recovery/recovery_sequence.h"
#include "tests/cli/user_folder_copy.h"
#include "tests/support/qt_events.h"
#include "tests/support/run_fixture.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/wait_until.h"
#include "ui/dialog_units.h"
#include "ui/recovery_dlg_qt.h"
#include "ui/string_table.h"
#include "ui/wake_up.h"

namespace {

using testing_support::WhileHandlingEvents;

// The end of a completed run's calls.
constexpr const char* kLastCalls = "fastboot/fastboot erase fat\nfastboot/fastboot reboot\n";

// The dialog's controls, found as a user finds them: by kind and text.
struct Controls {
    QPlainTextEdit* log = nullptr;
    QPushButton* start = nullptr;
    QPushButton* driver = nullptr;
    QPushButton* exit = nullptr;
};

Controls ControlsOf(const QDialog& dlg) {
    Controls controls;
    controls.log = dlg.findChild<QPlainTextEdit*>();
    for (QPushButton* button : dlg.findChildren<QPushButton*>()) {
        if (button->text() == "START") controls.start = button;
        if (button->text() == "Install\nDriver") controls.driver = button;
        if (button->text() == "EXIT") controls.exit = button;
    }
    return controls;
}

// The log's whole text as the user copies it.
std::string CopiedLog(QPlainTextEdit& log) {
    log.selectAll();
    log.copy();
    return QGuiApplication::clipboard()->text().toStdString();
}

// Text as the user sees it: characters that show nothing are left out, a no-break space is a
// space.
QString Seen(QString text) {
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    return text.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
}

// Counts what the buttons do.
struct Presses {
    int nStarts = 0;
    int nDriverInstalls = 0;
};

ui::DialogActions CountingActions(Presses& presses) {
    return ui::DialogActions{
        {},
        [&presses](const std::shared_ptr<ui::RunState>&) {
            ++presses.nStarts;
            return true;
        },
        [&presses](const std::shared_ptr<ui::RunState>&) { ++presses.nDriverInstalls; }};
}

// Waits until a run's thread has queued a window call for the GUI thread.
void WaitForQueuedCall(const ui::RecoveryWindow& window) {
    pollfd watched{window.PendingHandle(), POLLIN, 0};
    const testing_support::Deadline deadline;
    ASSERT_EQ(::poll(&watched, 1, deadline.Milliseconds()), 1)
        << testing_support::WaitedInVain("a run's thread to queue a window call", deadline.Limit())
               .message();
}

// A clock that the run shares but this test owns.
std::shared_ptr<platform::Clock> Borrow(platform::Clock& clock) {
    return std::shared_ptr<platform::Clock>(&clock, [](platform::Clock*) {});
}

ui::DialogActions RecoveryActions(platform::Clock& clock) {
    return ui::DialogActions{{Borrow(clock), platform::MakeSilentSound(),
                              std::make_shared<fastboot::ConsoleCommandRunner>()},
                             &recovery::StartRun,
                             {}};
}

TEST(QtRecoveryDialog, OpensWithItsTextsFontsAndTheFocusInTheLog) {
    Presses presses;
    CR58_QN_RecoveryDlg dlg(CountingActions(presses));
    dlg.show();
    const Controls controls = ControlsOf(dlg);
    ASSERT_TRUE(controls.log && controls.start && controls.driver && controls.exit);

    EXPECT_EQ(dlg.windowTitle(), "Tavik QM Recovery Tool");
    EXPECT_EQ(controls.log->toPlainText(), "Tavik QM Recovery Tool");
    EXPECT_TRUE(controls.log->isReadOnly());
    EXPECT_TRUE(controls.start->isEnabled() && controls.driver->isEnabled() &&
                controls.exit->isEnabled());
    EXPECT_TRUE(controls.start->isDefault());
    // The program's icon, in the sizes it carries.
    const QList<QSize> iconSizes = dlg.windowIcon().availableSizes();
    for (int nSide : {16, 32, 48}) EXPECT_TRUE(iconSizes.contains(QSize(nSide, nSide))) << nSide;
    EXPECT_EQ(dlg.focusWidget(), controls.log);
    EXPECT_EQ(presses.nStarts + presses.nDriverInstalls, 0);

    // Fixedsys by name, or else the system's fixed-pitch face, in the Windows cell sizes.
    const QString fixedFace =
        QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    const struct {
        QWidget* control;
        int nHeight;
        int nWidth;
    } fonts[] = {{controls.log, 36, 15},
                 {controls.driver, 24, 10},
                 {controls.start, 36, 18},
                 {controls.exit, 36, 18}};
    for (const auto& f : fonts) {
        const QFontInfo info(f.control->font());
        EXPECT_TRUE(info.family() == "Fixedsys" || info.family() == fixedFace)
            << info.family().toStdString();
        const QFontMetrics metrics(f.control->font());
        // Fixed pitch as the user sees it, every letter as wide as the next: fontconfig does
        // not flag every monospaced face as such (Noto Sans Mono), so QFontInfo cannot tell.
        for (const char letter : {'i', 'm', '.'}) {
            EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(letter)),
                      metrics.horizontalAdvance(QLatin1Char('W')))
                << "'" << letter << "' and 'W' in " << info.family().toStdString();
        }
        EXPECT_LE(metrics.height(), f.nHeight);
        EXPECT_GE(metrics.height(), f.nHeight - 2);
        EXPECT_NEAR(metrics.averageCharWidth(), f.nWidth, 1) << f.nHeight << "/" << f.nWidth;
    }
}

TEST(QtRecoveryDialog, LaysOutTheTemplateInTheDialogFontsUnits) {
    Presses presses;
    CR58_QN_RecoveryDlg dlg(CountingActions(presses));
    const Controls controls = ControlsOf(dlg);

    // The base units of the template's 8-point font, or of the system's dialog font in 8 points
    // where it is missing, measured as the dialog manager measures them.
    QFont dialogFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    dialogFont.setPointSize(8);
    const QFontMetrics metrics(dialogFont);
    const ui::BaseUnits base{
        (metrics.horizontalAdvance(QString::fromLatin1(ui::kBaseUnitLetters)) / 26 + 1) / 2,
        metrics.height()};
    ASSERT_GT(base.cx, 0);

    const auto pixels = [&](ui::DialogRect units) {
        const ui::DialogRect r = ui::ToPixels(units, base);
        return QRect(r.x, r.y, r.cx, r.cy);
    };
    EXPECT_EQ(QRect(QPoint(0, 0), dlg.size()), pixels({0, 0, 498, 238}));
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_EQ(controls.log->geometry(), pixels({7, 7, 484, 150}));
    EXPECT_EQ(controls.start->geometry(), pixels({7, 161, 198, 70}));
    EXPECT_EQ(controls.driver->geometry(), pixels({205, 161, 110, 70}));
    EXPECT_EQ(controls.exit->geometry(), pixels({315, 161, 176, 70}));
    // The log has a vertical scroll bar and no frame, and wraps long lines.
    EXPECT_EQ(controls.log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(controls.log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(controls.log->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(controls.log->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

TEST(QtRecoveryDialog, KeysAndCloseRequestsActOnlyWhileTheirButtonIsEnabled) {
    const struct {
        const char* what;
        bool bStartEnabled;
        bool bExitEnabled;
        std::function<void(CR58_QN_RecoveryDlg&, const Controls&)> act;
        int nStarts;
        bool bClosed;
    } cases[] = {
        {"Enter", true, true,
         [](auto&, const Controls& c) { QTest::keyClick(c.log, Qt::Key_Return); }, 1, false},
        {"Enter", false, true,
         [](auto&, const Controls& c) { QTest::keyClick(c.log, Qt::Key_Return); }, 0, false},
        {"click on Start", false, true,
         [](auto&, const Controls& c) { QTest::mouseClick(c.start, Qt::LeftButton); }, 0, false},
        {"Escape", true, true,
         [](auto&, const Controls& c) { QTest::keyClick(c.log, Qt::Key_Escape); }, 0, true},
        {"Escape", true, false,
         [](auto&, const Controls& c) { QTest::keyClick(c.log, Qt::Key_Escape); }, 0, false},
        {"close", true, true, [](auto& dlg, const Controls&) { dlg.close(); }, 0, true},
        {"close", true, false, [](auto& dlg, const Controls&) { dlg.close(); }, 0, false},
        {"click on Exit", true, true,
         [](auto&, const Controls& c) { QTest::mouseClick(c.exit, Qt::LeftButton); }, 0, true},
        {"click on Exit", true, false,
         [](auto&, const Controls& c) { QTest::mouseClick(c.exit, Qt::LeftButton); }, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) +
                     (c.bStartEnabled ? ", Start enabled" : ", Start disabled") +
                     (c.bExitEnabled ? ", Exit enabled" : ", Exit disabled"));
        Presses presses;
        auto window = std::make_shared<ui::RecoveryWindow>();
        CR58_QN_RecoveryDlg dlg(window, CountingActions(presses));
        dlg.show();
        const Controls controls = ControlsOf(dlg);
        // As a run sets them, through the window seam.
        window->EnableButton(ui::Button::Start, c.bStartEnabled);
        window->EnableButton(ui::Button::Exit, c.bExitEnabled);
        ASSERT_EQ(controls.start->isEnabled(), c.bStartEnabled);
        ASSERT_EQ(controls.exit->isEnabled(), c.bExitEnabled);

        c.act(dlg, controls);
        EXPECT_EQ(presses.nStarts, c.nStarts);
        EXPECT_EQ(!dlg.isVisible(), c.bClosed);
    }
}

TEST(QtRecoveryDialog, InstallDriverDoesWhatTheProgramHandsIn) {
    Presses presses;
    CR58_QN_RecoveryDlg dlg(CountingActions(presses));
    dlg.show();
    QTest::mouseClick(ControlsOf(dlg).driver, Qt::LeftButton);
    QTest::mouseClick(ControlsOf(dlg).driver, Qt::LeftButton);
    EXPECT_EQ(presses.nDriverInstalls, 2);
    EXPECT_EQ(presses.nStarts, 0);
    EXPECT_EQ(ControlsOf(dlg).log->toPlainText(), "Tavik QM Recovery Tool");
}

// Install Driver gets the dialog's state, and a note shown in it from another thread, as the
// install reports its outcome, reaches the log box.
TEST(QtRecoveryDialog, InstallDriversOutcomeShowsInTheLogBox) {
    std::shared_ptr<ui::RunState> given;
    Presses presses;
    ui::DialogActions actions = CountingActions(presses);
    actions.installDriver = [&given](const std::shared_ptr<ui::RunState>& state) { given = state; };
    CR58_QN_RecoveryDlg dlg(std::move(actions));
    dlg.show();
    QTest::mouseClick(ControlsOf(dlg).driver, Qt::LeftButton);
    ASSERT_TRUE(given);
    WhileHandlingEvents([&given] {
        given->ShowNote(
            "The udev rule was not installed: no polkit authentication agent.\r\n  "
            "tavik-recovery-cli --install-udev-rule");
    });
    EXPECT_EQ(CopiedLog(*ControlsOf(dlg).log),
              "The udev rule was not installed: no polkit authentication agent.\n  "
              "tavik-recovery-cli --install-udev-rule");
}

// Each command the hints give stays on one line, however the log box wraps the hint around
// it, and is copied as typed.
TEST(QtRecoveryDialog, CommandsInTheLogStayWholeOnOneLineAndAreCopiedAsTyped) {
    auto window = std::make_shared<ui::RecoveryWindow>();
    Presses presses;
    CR58_QN_RecoveryDlg dlg(window, CountingActions(presses));
    dlg.show();
    QPlainTextEdit& log = *ControlsOf(dlg).log;
    const struct {
        const char* what;
        CString text;
        std::vector<std::string> commands;
    } cases[] = {
        {"no permission", LoadText(IDS_NO_PERMISSION), {"tavik-recovery-cli --install-udev-rule"}},
        {"no fastboot", LoadText(IDS_NO_FASTBOOT), {"sudo apt install fastboot"}},
        {"the command for root",
         "The udev rule was not installed: pkexec runs only a program that root alone may "
         "change. To install the rule, run this command as root:\r\n"
         "  sudo /home/me/tavik-qm/tavik-recovery-cli --install-udev-rule",
         {"sudo /home/me/tavik-qm/tavik-recovery-cli --install-udev-rule"}},
        {"the command for root, quoted",
         "To install the rule, run this command as root:\r\n"
         "  sudo '/home/me/my tavik/tavik-recovery-cli' --install-udev-rule",
         {"sudo '/home/me/my tavik/tavik-recovery-cli' --install-udev-rule"}},
    };
    const int nCharWidth = QFontMetrics(log.font()).horizontalAdvance(QLatin1Char('m'));
    for (const auto& c : cases) {
        window->SetLogText(c.text);
        const std::string typed = CopiedLog(log);
        ASSERT_EQ(typed, ui::ControlText(c.text).toStdString()) << c.what;
        std::size_t nLongest = 0;
        for (const std::string& command : c.commands) nLongest = std::max(nLongest, command.size());
        // Every width from the longest command's up to more than a whole hint.
        for (int nChars = static_cast<int>(nLongest) + 2; nChars <= 90; ++nChars) {
            log.setFixedWidth(log.width() - log.viewport()->width() + nChars * nCharWidth +
                              2 * static_cast<int>(log.document()->documentMargin()));
            QCoreApplication::processEvents();
            // Where each line of the box begins, counted in characters as seen.
            std::vector<std::size_t> starts;
            std::size_t nBlockStart = 0;
            for (QTextBlock block = log.document()->begin(); block.isValid();
                 block = block.next()) {
                log.document()->documentLayout()->blockBoundingRect(block);  // laid out now
                const QString shown = block.text();
                for (int i = 0; i < block.layout()->lineCount(); ++i) {
                    const QString before = shown.left(block.layout()->lineAt(i).textStart());
                    starts.push_back(nBlockStart + Seen(before).size());
                }
                nBlockStart += Seen(shown).size() + 1;
            }
            for (const std::string& command : c.commands) {
                const std::size_t at = typed.find(command);
                ASSERT_NE(at, std::string::npos) << command;
                for (const std::size_t start : starts) {
                    EXPECT_FALSE(start > at && start < at + command.size())
                        << c.what << ", " << nChars << " characters a line: a line begins with '"
                        << typed.substr(start, at + command.size() - start) << "' of '" << command
                        << "'";
                }
            }
        }
    }
}

TEST(QtRecoveryDialog, OnlyTheGuiThreadsFocusRequestMovesTheFocus) {
    auto window = std::make_shared<ui::RecoveryWindow>();
    Presses presses;
    CR58_QN_RecoveryDlg dlg(window, CountingActions(presses));
    dlg.show();
    const Controls controls = ControlsOf(dlg);
    controls.exit->setFocus();

    // As on Windows, where the focus belongs to the input queue of the window's own thread.
    testing_support::BoundedThread("FocusLog on another thread to return", [&window] {
        window->FocusLog();
    }).Join();
    EXPECT_EQ(dlg.focusWidget(), controls.exit);
    window->FocusLog();
    EXPECT_EQ(dlg.focusWidget(), controls.log);
}

TEST(QtRecoveryDialog, EnterRecoversTheSimulatedDeviceWithTheWholeLogOnScreen) {
    testing_support::UserFolderCopy folder("qt-whole-run");
    folder.Scenario("reboot-absent 2\n");
    testing_support::VirtualClock clock;
    CR58_QN_RecoveryDlg dlg(RecoveryActions(clock));
    dlg.show();
    const Controls controls = ControlsOf(dlg);

    QTest::keyClick(controls.log, Qt::Key_Return);
    EXPECT_FALSE(controls.start->isEnabled());
    EXPECT_FALSE(controls.driver->isEnabled());
    WhileHandlingEvents([&] { clock.RunUntilIdle(); });

    EXPECT_EQ(controls.log->toPlainText().toStdString(), testing_support::CompletedLines());
    EXPECT_TRUE(controls.start->isEnabled() && controls.driver->isEnabled() &&
                controls.exit->isEnabled());
    EXPECT_EQ(dlg.focusWidget(), controls.log);
    EXPECT_TRUE(dlg.isVisible());
    // The caret stands at the end of the log.
    EXPECT_EQ(controls.log->textCursor().position(),
              controls.log->document()->characterCount() - 1);
    EXPECT_TRUE(folder.CallLog().ends_with(kLastCalls)) << folder.CallLog();
}

TEST(QtRecoveryDialog, ClosingWhileARunsThreadWaitsInAWindowCallReleasesIt) {
    auto window = std::make_shared<ui::RecoveryWindow>();
    Presses presses;
    auto dlg = std::make_unique<CR58_QN_RecoveryDlg>(window, CountingActions(presses));
    dlg->show();
    QPlainTextEdit* log = ControlsOf(*dlg).log;

    testing_support::BoundedThread run("the late window calls to return", [&window] {
        window->SetLogText("late");
        // The dialog has gone: a further call returns at once and changes nothing.
        window->EnableButton(ui::Button::Start, false);
    });
    WaitForQueuedCall(*window);
    QTest::keyClick(log, Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    dlg.reset();
    run.Join();
}

TEST(QtRecoveryDialog, ARunGoesOnToItsEndAfterTheDialogClosesUnderIt) {
    testing_support::UserFolderCopy folder("qt-closed-mid-run");
    testing_support::VirtualClock clock;
    auto window = std::make_shared<ui::RecoveryWindow>();
    auto dlg = std::make_unique<CR58_QN_RecoveryDlg>(window, RecoveryActions(clock));
    dlg->show();
    const Controls controls = ControlsOf(*dlg);
    QTest::mouseClick(controls.start, Qt::LeftButton);

    // The worker's first window call, the connect prompt, waits for this thread; the device
    // is not found yet, so Exit is enabled.
    testing_support::BoundedThread clockDriver("the run to go on to its end",
                                               [&clock] { clock.RunUntilIdle(); });
    WaitForQueuedCall(*window);
    ASSERT_TRUE(controls.exit->isEnabled());
    QTest::keyClick(controls.log, Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    dlg.reset();
    clockDriver.Join();

    EXPECT_TRUE(folder.CallLog().ends_with(kLastCalls)) << folder.CallLog();
}

}  // namespace
