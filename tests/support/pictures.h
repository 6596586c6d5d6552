#pragma once
// Pictures written by the tests themselves.

#include <QColor>
#include <QImage>
#include <QString>

namespace quorvane::testing {

// Writes a solid picture of the given size; the format follows the file's extension.
inline QString writePicture(const QString& path, int width, int height,
                            QColor colour = QColor(255, 0, 255)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path)) return {};
    return path;
}

}  // namespace quorvane::testing
