// Not a test: saves a picture of one X window, for scripts/screenshot_linux.sh.
// Usage: e2e_grab_window WINDOW_ID FILE.png
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fputs("usage: e2e_grab_window WINDOW_ID FILE.png\n", stderr);
        return 2;
    }
    const WId window = static_cast<WId>(std::stoull(argv[1]));
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(window);
    return !picture.isNull() && picture.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
