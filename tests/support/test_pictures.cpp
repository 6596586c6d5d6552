#include "support/test_pictures.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <cstdlib>

namespace quorvane::testing {

QImage makeTestImage(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height() / 2.0);
    gradient.setColorAt(0, QColor(200, 40, 30));
    gradient.setColorAt(0.5, QColor(240, 220, 90));
    gradient.setColorAt(1, QColor(20, 60, 180));
    painter.fillRect(image.rect(), gradient);
    const int w = size.width(), h = size.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 160, 60));
    painter.drawEllipse(QRectF(w * 0.05, h * 0.1, w * 0.3, h * 0.25));
    painter.setBrush(QColor(250, 250, 250));
    painter.drawRect(QRectF(w * 0.6, h * 0.55, w * 0.3, h * 0.12));
    painter.setBrush(QColor(10, 10, 10));
    painter.drawRect(QRectF(w * 0.1, h * 0.7, w * 0.08, h * 0.25));
    QFont font;
    font.setPixelSize(std::max(8, h / 3));
    painter.setFont(font);
    painter.setPen(QColor(90, 0, 120));
    painter.drawText(QRectF(w * 0.35, h * 0.2, w * 0.3, h * 0.5), Qt::AlignCenter,
                     QStringLiteral("R"));
    return image;
}

bool writePicture(const QString& path, const QImage& image, const char* format, int quality,
                  bool progressive) {
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image);
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

double meanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) +
                   std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * x.width() * x.height());
}

QImage referencePixels(const QString& path, QSize size, QRect region) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const int previous = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(0);
    QImage whole = reader.read();
    QImageReader::setAllocationLimit(previous);
    if (!region.isEmpty()) whole = whole.copy(region);
    return whole.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace quorvane::testing
