// A small helper for the end-to-end runs under Xvfb:
//   x11-probe grab FILE            saves a screenshot of the whole screen as PNG
//   x11-probe rect FILE R G B      prints the bounding box "x y w h" of the pixels of that colour
//   x11-probe make FILE W H R G B  writes a solid-colour picture (format from the extension)
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc >= 3 && QByteArray(argv[1]) == "grab") {
        QGuiApplication app(argc, argv);
        QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        return shot.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    }
    if (argc >= 6 && QByteArray(argv[1]) == "rect") {
        QImage image(QString::fromLocal8Bit(argv[2]));
        if (image.isNull()) return 1;
        const int r = std::atoi(argv[3]), g = std::atoi(argv[4]), b = std::atoi(argv[5]);
        int left = image.width(), top = image.height(), right = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - r) + std::abs(c.green() - g) + std::abs(c.blue() - b) < 60) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
        if (right < 0) return 2;
        std::printf("%d %d %d %d\n", left, top, right - left + 1, bottom - top + 1);
        return 0;
    }
    if (argc >= 8 && QByteArray(argv[1]) == "make") {
        QImage image(std::atoi(argv[3]), std::atoi(argv[4]), QImage::Format_RGB32);
        image.fill(QColor(std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])));
        return image.save(QString::fromLocal8Bit(argv[2]), nullptr, 95) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: x11-probe grab FILE | rect FILE R G B | make FILE W H R G B\n");
    return 64;
}
