// Renders the PNG sizes of the program icon from its SVG. A developer tool, never installed.
//   render-icons SVG DIR          writes DIR/<size>/quorvane.png for every size
//   render-icons --check SVG DIR  exits 1 when a PNG in DIR differs from a fresh rendering
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSizes[] = {32, 48, 128, 256};

QImage render(QSvgRenderer& svg, int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, size, size));
    return image;
}

// Mean and largest difference of all channels; small rasteriser differences between Qt
// versions stay well below the limits, a changed drawing does not.
bool sameDrawing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    int largest = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q),
                          qAlpha(p) - qAlpha(q)}) {
                sum += std::abs(d);
                largest = std::max(largest, std::abs(d));
            }
        }
    return sum / (4.0 * x.width() * x.height()) < 1.0 && largest < 64;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool check = !args.isEmpty() && args.first() == "--check";
    const QStringList paths = check ? args.mid(1) : args;
    if (paths.size() != 2) {
        std::fprintf(stderr, "usage: render-icons [--check] SVG DIR\n");
        return 64;
    }
    QSvgRenderer svg(paths[0]);
    if (!svg.isValid()) {
        std::fprintf(stderr, "render-icons: cannot read %s\n", qPrintable(paths[0]));
        return 1;
    }
    int failures = 0;
    for (int size : kSizes) {
        const QString file = QStringLiteral("%1/%2/quorvane.png").arg(paths[1]).arg(size);
        const QImage image = render(svg, size);
        if (check) {
            if (!sameDrawing(image, QImage(file))) {
                std::fprintf(stderr, "render-icons: %s is not a rendering of %s\n",
                             qPrintable(file), qPrintable(paths[0]));
                ++failures;
            }
        } else if (!QDir().mkpath(QFileInfo(file).path()) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "render-icons: cannot write %s\n", qPrintable(file));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
