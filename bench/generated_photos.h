#pragma once
// 24-megapixel photo-like JPEGs for the benchmarks that step through many pictures.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <algorithm>
#include <functional>

namespace quorvane::bench {

constexpr QSize kPictureSize(6000, 4000);  // 24 megapixels

// A photo-like picture: a gradient, shapes and fine noise, so the JPEG holds real detail.
inline QImage makePhoto(int variant) {
    QImage image(kPictureSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, kPictureSize.width(), kPictureSize.height());
    sky.setColorAt(0, QColor::fromHsv((variant * 70) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((variant * 70 + 140) % 360, 200, 90));
    painter.fillRect(image.rect(), sky);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv((variant * 31 + i * 47) % 360, 180, 200));
        painter.drawEllipse(
            QPoint((i * 977 + variant * 311) % 6000, (i * 613 + variant * 97) % 4000), 150 + i * 11,
            120 + i * 7);
    }
    painter.end();
    quint32 state = 2463534242u + quint32(variant);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            const int noise = int(state & 31) - 16;
            const QRgb p = line[x];
            line[x] =
                qRgb(std::clamp(qRed(p) + noise, 0, 255), std::clamp(qGreen(p) + noise, 0, 255),
                     std::clamp(qBlue(p) + noise, 0, 255));
        }
    }
    return image;
}

// Three distinct photographs, copied to `count` files named nameOf(0), nameOf(1) ... in folder.
// The originals are hidden files, so a folder listing sees only the copies.
inline QStringList makePictures(const QString& folder, int count,
                                const std::function<QString(int)>& nameOf) {
    QStringList originals;
    for (int variant = 0; variant < 3; ++variant) {
        const QString path = QDir(folder).filePath(QStringLiteral(".original-%1.jpg").arg(variant));
        makePhoto(variant).save(path, "JPG", 90);
        originals << path;
    }
    QStringList pictures;
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(folder).filePath(nameOf(i));
        QFile::copy(originals[i % originals.size()], path);
        pictures << path;
    }
    return pictures;
}

}  // namespace quorvane::bench
