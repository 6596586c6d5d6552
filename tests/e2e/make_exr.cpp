// Writes a PNG's picture as an OpenEXR file of the light its sRGB levels stand for (1.0 for
// white), for the end-to-end runs: make-exr IN.png OUT.exr [scanline|mipmap].
#include <QFile>
#include <QImage>
#include <cmath>

#include "support/exr_pictures.h"

namespace {

float light(int level) {
    const double v = level / 255.0;
    return float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const QImage image =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return 1;
    quorvane::testing::ExrLayout layout;
    if (argc > 3 && QByteArray(argv[3]) == "mipmap") {
        layout.levels = quorvane::testing::ExrLayout::Levels::Mipmap;
        layout.samples = quorvane::testing::ExrLayout::Samples::Float;
        layout.tile = 64;
    }
    // Each level's pixel is the picture's pixel at its corner: flat areas stay as they are.
    const QByteArray bytes =
        quorvane::testing::exrBytes(image.size(), layout, [&](int x, int y, int lx, int ly) {
            const QRgb p = image.pixel(std::min(x << lx, image.width() - 1),
                                       std::min(y << ly, image.height() - 1));
            return std::array<float, 4>{light(qRed(p)), light(qGreen(p)), light(qBlue(p)), 1};
        });
    QFile file(QString::fromLocal8Bit(argv[2]));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? 0 : 1;
}
