// Saves a picture of the whole screen of the display the program is started on, or of one window
// of it given by its id.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: quenlo-screen-grab OUTPUT.png [WINDOW-ID]\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "quenlo-screen-grab: no screen\n");
        return 1;
    }
    const WId window = argc == 3 ? std::strtoull(argv[2], nullptr, 0) : 0;
    const QPixmap shot = screen->grabWindow(window);
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "quenlo-screen-grab: could not save %s\n", argv[1]);
        return 1;
    }
    return 0;
}
