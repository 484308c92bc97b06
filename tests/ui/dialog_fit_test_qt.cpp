// The Qt dialog on screens of many sizes and scale factors, on the offscreen platform: at its
// design size where that fits, else as a whole smaller, in the same proportions, so that the
// window and its frame fit the screen's available area and every button shows its whole text.
// A screen is the platform's for the life of a process, so each is measured in a child of its
// own: this program run with TAVIK_FIT_REPORT set shows the dialog once and prints what it saw.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process_posix.h"
#include "ui/recovery_dlg_qt.h"

namespace {

namespace fs = std::filesystem;

// What a child saw, in logical pixels.
struct Seen {
    QRect available;              // of the dialog's screen
    QRect frame;                  // the window with its frame
    QSize client;                 // the window without it
    std::vector<QRect> controls;  // the log, then the buttons in the template's order
    bool bTextsFit = false;       // every button's lines fit its width
    int nLogFontPixels = 0;
};

void Print(const QRect& r) { std::printf(" %d %d %d %d", r.x(), r.y(), r.width(), r.height()); }

int Report(int argc, char** argv) {
    QApplication application(argc, argv);
    CR58_QN_RecoveryDlg dlg(ui::DialogActions{});
    dlg.show();
    QCoreApplication::processEvents();
    std::printf("seen");
    Print(dlg.screen()->availableGeometry());
    Print(dlg.frameGeometry());
    std::printf(" %d %d", dlg.width(), dlg.height());
    bool bTextsFit = true;
    auto* log = dlg.findChild<QPlainTextEdit*>();
    Print(log->geometry());
    for (QPushButton* button : dlg.findChildren<QPushButton*>()) {
        Print(button->geometry());
        const QFontMetrics metrics(button->font());
        for (const QString& line : button->text().split(QLatin1Char('\n'))) {
            bTextsFit = bTextsFit && metrics.horizontalAdvance(line) <= button->width();
        }
    }
    std::printf(" %d %d\n", bTextsFit ? 1 : 0, log->font().pixelSize());
    return 0;
}

// The dialog on a screen of width x height device pixels at the scale factor given.
Seen Measure(int nWidth, int nHeight, const char* scale) {
    const fs::path config =
        fs::path(TAVIK_SCRATCH_DIR) / ("screen-" + std::to_string(getpid()) + ".json");
    fs::create_directories(config.parent_path());
    std::ofstream(config) << "{ \"screens\": [ { \"name\": \"s\", \"x\": 0, \"y\": 0, \"width\": "
                          << nWidth << ", \"height\": " << nHeight
                          << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
    setenv("QT_SCALE_FACTOR", scale, 1);
    setenv("TAVIK_FIT_REPORT", "1", 1);
    const testing_support::ChildOutcome outcome =
        testing_support::RunChild({fs::read_symlink("/proc/self/exe").string()});
    unsetenv("TAVIK_FIT_REPORT");
    fs::remove(config);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    Seen seen;
    std::istringstream in(
        outcome.output.substr(std::min(outcome.output.find("seen"), outcome.output.size())));
    std::string word;
    const auto rect = [&in] {
        int x = 0, y = 0, w = 0, h = 0;
        in >> x >> y >> w >> h;
        return QRect(x, y, w, h);
    };
    in >> word;
    seen.available = rect();
    seen.frame = rect();
    int w = 0, h = 0;
    in >> w >> h;
    seen.client = QSize(w, h);
    for (int i = 0; i < 4; ++i) seen.controls.push_back(rect());
    int nFit = 0;
    in >> nFit >> seen.nLogFontPixels;
    seen.bTextsFit = nFit == 1;
    EXPECT_TRUE(in) << "the child said: " << outcome.output;
    return seen;
}

TEST(QtDialogFit, ShrinksToTheAvailableAreaInItsProportionsWhereTheDesignDoesNotFit) {
    // The design, on a screen that takes it whole.
    const Seen design = Measure(3840, 2400, "1");
    ASSERT_TRUE(design.bTextsFit);
    const struct {
        int nWidth;
        int nHeight;
        const char* scale;
    } screens[] = {
        {1366, 768, "2"},   {1366, 768, "1"}, {1920, 1080, "1.5"}, {1280, 720, "2"},
        {800, 600, "1"},    {1024, 300, "1"}, {2560, 1440, "2"},   {3840, 2160, "3"},
        {640, 480, "1.25"}, {1366, 768, "3"},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(std::to_string(s.nWidth) + "x" + std::to_string(s.nHeight) + " at scale " +
                     s.scale);
        const Seen seen = Measure(s.nWidth, s.nHeight, s.scale);
        EXPECT_TRUE(seen.available.contains(seen.frame))
            << "the window's frame " << seen.frame.width() << "x" << seen.frame.height() << "+"
            << seen.frame.x() << "+" << seen.frame.y() << " leaves the available area "
            << seen.available.width() << "x" << seen.available.height();
        EXPECT_TRUE(seen.bTextsFit) << "a button's text is cut";
        const int nFrameWidth = seen.frame.width() - seen.client.width();
        const int nFrameHeight = seen.frame.height() - seen.client.height();
        const bool bDesignFits = design.client.width() + nFrameWidth <= seen.available.width() &&
                                 design.client.height() + nFrameHeight <= seen.available.height();
        if (bDesignFits) {
            EXPECT_EQ(seen.client, design.client);
            EXPECT_EQ(seen.controls, design.controls);
            EXPECT_EQ(seen.nLogFontPixels, design.nLogFontPixels);
            continue;
        }
        // As large as fits: one side of the frame as long as the available area's.
        EXPECT_TRUE(seen.frame.width() >= seen.available.width() - 1 ||
                    seen.frame.height() >= seen.available.height() - 1);
        const double share = double(seen.client.width()) / design.client.width();
        EXPECT_LT(share, 1.0);
        EXPECT_NEAR(seen.client.height(), design.client.height() * share, 1.0);
        for (std::size_t i = 0; i < design.controls.size(); ++i) {
            const QRect& was = design.controls[i];
            const QRect& is = seen.controls[i];
            EXPECT_NEAR(is.x(), was.x() * share, 1.0) << "control " << i;
            EXPECT_NEAR(is.y(), was.y() * share, 1.0) << "control " << i;
            EXPECT_NEAR(is.width(), was.width() * share, 1.5) << "control " << i;
            EXPECT_NEAR(is.height(), was.height() * share, 1.5) << "control " << i;
        }
        EXPECT_LT(seen.nLogFontPixels, design.nLogFontPixels) << "the log's font stayed as large";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("TAVIK_FIT_REPORT")) return Report(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
