// A helper for the camera RAW runs under Xvfb:
//   raw-probe dng FILE W H PREVIEW_W   writes an uncompressed Bayer DNG of W x H pixels: red, with
//                                      a blue square of 100 x 100 in its middle, and an embedded
//                                      JPEG preview of the same, PREVIEW_W pixels wide (0: none)
//   raw-probe box FILE r|g|b           prints the bounding box "x y w h" of the pixels of the
//                                      picture FILE that are of that primary colour (that channel
//                                      above 180, the others below 80); exit 2 if there are none
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

#include "support/raw_pictures.h"
#include "support/test_pictures.h"

namespace {

QImage scene(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    QPainter(&image).fillRect(width / 2 - 50, height / 2 - 50, 100, 100, qRgb(0, 0, 255));
    return image;
}

int writeDng(const char* file, int width, int height, int previewWidth) {
    const QImage picture = scene(width, height);
    quorvane::testing::DngOptions options;
    options.size = picture.size();
    options.scene = quorvane::testing::sceneOf(picture);
    if (previewWidth > 0)
        options.preview = picture.scaled(previewWidth, previewWidth * height / width,
                                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return quorvane::testing::writeDng(QString::fromLocal8Bit(file), options) ? 0 : 1;
}

int box(const char* file, char channel) {
    const QImage image = QImage(QString::fromLocal8Bit(file)).convertToFormat(QImage::Format_RGB32);
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            const bool match = channel == 'r'   ? r > 180 && g < 80 && b < 80
                               : channel == 'g' ? g > 180 && r < 80 && b < 80
                                                : b > 180 && r < 80 && g < 80;
            if (!match) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (right < 0) return 2;
    std::printf("%d %d %d %d\n", left, top, right - left + 1, bottom - top + 1);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QByteArray command = argc >= 2 ? QByteArray(argv[1]) : QByteArray();
    if (argc >= 6 && command == "dng")
        return writeDng(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (argc >= 4 && command == "box") return box(argv[2], argv[3][0]);
    std::fprintf(stderr, "usage: raw-probe dng FILE W H PREVIEW_W | box FILE r|g|b\n");
    return 1;
}
