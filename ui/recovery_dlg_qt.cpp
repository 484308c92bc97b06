// The main dialog on Qt: the template's layout in the dialog font's units, the Fixedsys fonts,
// the texts of the string table, and the Start and Install Driver buttons. Everything here runs
// on the GUI thread.
#include "ui/recovery_dlg_qt.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTextDocumentFragment>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/dialog_template.h"
#include "ui/dialog_units.h"
#include "ui/string_table.h"

namespace {

constexpr const char* kFontFace = "Fixedsys";

// The face asked for by name, or fallback when the system has no face of that name.
QFont FaceOrSystem(const QString& face, QFontDatabase::SystemFont fallback) {
    QFont font(face);
    if (QFontInfo(font).family() != face) font = QFontDatabase::systemFont(fallback);
    return font;
}

// Fixedsys, else the system's fixed-pitch face, with a character cell nHeight pixels high and
// characters nWidth pixels wide on average.
QFont CreateFixedsys(int nHeight, int nWidth) {
    QFont font = FaceOrSystem(QString::fromLatin1(kFontFace), QFontDatabase::FixedFont);
    int nPixels = nHeight;
    font.setPixelSize(nPixels);
    while (nPixels > 1 && QFontMetrics(font).height() > nHeight) font.setPixelSize(--nPixels);
    const int nNatural = QFontMetrics(font).averageCharWidth();
    if (nNatural > 0) font.setStretch((nWidth * 100 + nNatural / 2) / nNatural);
    return font;
}

// The base units of the template's font, or of the system's own dialog font in its size.
ui::BaseUnits TemplateBaseUnits() {
    QFont font = FaceOrSystem(QString::fromLatin1(DLG_FONT_FACE), QFontDatabase::GeneralFont);
    font.setPointSize(DLG_FONT_POINTS);
    const QFontMetrics metrics(font);
    return ui::BaseUnitsOf(metrics.horizontalAdvance(QString::fromLatin1(ui::kBaseUnitLetters)),
                           metrics.height());
}

// The pixels of units, the whole a share of its size: each edge scaled, so that neighbours
// stay neighbours.
QRect Scaled(const ui::DialogRect& units, const ui::BaseUnits& base, double share) {
    const ui::DialogRect pixels = ui::ToPixels(units, base);
    const auto edge = [share](int n) { return static_cast<int>(std::lround(n * share)); };
    return QRect(QPoint(edge(pixels.x), edge(pixels.y)),
                 QPoint(edge(pixels.x + pixels.cx) - 1, edge(pixels.y + pixels.cy) - 1));
}

int ScaledPixels(int n, double share) {
    return std::max(1, static_cast<int>(std::lround(n * share)));
}

// The log box: what is copied from it is the text as typed.
class LogBox final : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;

  protected:
    QMimeData* createMimeDataFromSelection() const override {
        auto* data = new QMimeData;
        data->setText(ui::TypedText(textCursor().selection().toPlainText()));
        return data;
    }
};

QPushButton* MakeButton(QWidget* parent, unsigned int nText) {
    return new QPushButton(ui::ControlText(LoadText(nText)), parent);
}

}  // namespace

CR58_QN_RecoveryDlg::CR58_QN_RecoveryDlg(ui::DialogActions actions)
    : CR58_QN_RecoveryDlg(std::make_shared<ui::RecoveryWindow>(), std::move(actions)) {}

CR58_QN_RecoveryDlg::CR58_QN_RecoveryDlg(std::shared_ptr<ui::RecoveryWindow> pWindow,
                                         ui::DialogActions actions)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_window(std::move(pWindow)),
      m_actions(std::move(actions)),
      m_state(
          std::make_shared<ui::RunState>(ui::RunWindow(m_window, m_actions), m_actions.services)) {
    const CString strTitle = LoadText(IDS_TITLE);
    setWindowTitle(ui::ControlText(strTitle));
    setWindowIcon(QIcon(QStringLiteral(":/ui/recovery.ico")));

    // Created in the template's order, which is also the tab order.
    m_editLog = new LogBox(ui::ControlText(strTitle), this);
    m_editLog->setReadOnly(true);
    m_editLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_editLog->setFrameShape(QFrame::NoFrame);
    m_editLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editLog->setTabChangesFocus(true);
    m_btnStart = MakeButton(this, IDS_START);
    m_btnStart->setDefault(true);
    m_btnDriver = MakeButton(this, IDS_INSTALL_DRIVER);
    m_btnExit = MakeButton(this, IDS_EXIT);
    m_base = TemplateBaseUnits();
    FitToScreen();

    connect(m_btnStart, &QPushButton::clicked, this, [this] { OnBnClickedStart(); });
    connect(m_btnDriver, &QPushButton::clicked, this, [this] { OnBnClickedInstallDriver(); });
    connect(m_btnExit, &QPushButton::clicked, this, [this] { reject(); });

    m_window->Attach({m_editLog, m_btnStart, m_btnExit, m_btnDriver});
    if (m_window->PendingHandle() >= 0) {
        m_pendingCalls =
            std::make_unique<QSocketNotifier>(m_window->PendingHandle(), QSocketNotifier::Read);
        connect(m_pendingCalls.get(), &QSocketNotifier::activated, this,
                [this] { m_window->PerformPending(); });
    }
    m_editLog->setFocus();
}

CR58_QN_RecoveryDlg::~CR58_QN_RecoveryDlg() {
    // A stalled run's threads live on; from now on their window calls are skipped.
    m_window->Detach();
    m_state->DetachWindow();
}

void CR58_QN_RecoveryDlg::reject() {
    if (m_btnExit->isEnabled()) QDialog::reject();
}

void CR58_QN_RecoveryDlg::done(int nResult) {
    m_window->Detach();
    QDialog::done(nResult);
}

void CR58_QN_RecoveryDlg::showEvent(QShowEvent* event) {
    if (!m_bScreenWatched) {
        m_bScreenWatched = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { FitToScreen(); });
    }
    FitToScreen();
    QDialog::showEvent(event);
}

void CR58_QN_RecoveryDlg::moveEvent(QMoveEvent* event) {
    // The window manager's frame comes after the window.
    FitToScreen();
    QDialog::moveEvent(event);
}

void CR58_QN_RecoveryDlg::FitToScreen() {
    const QRect available = screen()->availableGeometry();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize design = Scaled({0, 0, DLG_RECOVERY_CX, DLG_RECOVERY_CY}, m_base, 1.0).size();
    const double share =
        std::min({1.0, (available.width() - frame.left() - frame.right()) / double(design.width()),
                  (available.height() - frame.top() - frame.bottom()) / double(design.height())});
    if (share != m_share) LayOut(share);
    if (!isVisible()) return;
    const QRect outer = frameGeometry();
    const QPoint inside(
        std::clamp(outer.x(), available.left(),
                   std::max(available.left(), available.right() + 1 - outer.width())),
        std::clamp(outer.y(), available.top(),
                   std::max(available.top(), available.bottom() + 1 - outer.height())));
    if (inside != outer.topLeft()) move(inside);
}

void CR58_QN_RecoveryDlg::LayOut(double share) {
    m_share = share;
    // The Windows program's Fixedsys cells, in the same share.
    const QFont fontButton = CreateFixedsys(ScaledPixels(36, share), ScaledPixels(18, share));
    m_editLog->setFont(CreateFixedsys(ScaledPixels(36, share), ScaledPixels(15, share)));
    m_btnStart->setFont(fontButton);
    m_btnDriver->setFont(CreateFixedsys(ScaledPixels(24, share), ScaledPixels(10, share)));
    m_btnExit->setFont(fontButton);

    setFixedSize(Scaled({0, 0, DLG_RECOVERY_CX, DLG_RECOVERY_CY}, m_base, share).size());
    m_editLog->setGeometry(Scaled({DLG_LOG_X, DLG_LOG_Y, DLG_LOG_CX, DLG_LOG_CY}, m_base, share));
    m_btnStart->setGeometry(
        Scaled({DLG_START_X, DLG_START_Y, DLG_START_CX, DLG_START_CY}, m_base, share));
    m_btnDriver->setGeometry(
        Scaled({DLG_DRIVER_X, DLG_DRIVER_Y, DLG_DRIVER_CX, DLG_DRIVER_CY}, m_base, share));
    m_btnExit->setGeometry(
        Scaled({DLG_EXIT_X, DLG_EXIT_Y, DLG_EXIT_CX, DLG_EXIT_CY}, m_base, share));
}

void CR58_QN_RecoveryDlg::OnBnClickedStart() {
    if (m_actions.start) m_actions.start(m_state);
    m_editLog->setFocus();
}

void CR58_QN_RecoveryDlg::OnBnClickedInstallDriver() {
    if (m_actions.installDriver) m_actions.installDriver(m_state);
}
