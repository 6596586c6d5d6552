#pragma once
// The picture loader. Loading happens in two stages: open() reads only the header (the size
// after EXIF orientation), decode() then reads the pixels at the size they will be shown.
// An empty path gives the empty picture; a missing file fails with 53, anything that is not
// a readable picture with 481.

#include <QImage>
#include <QSize>
#include <QString>

namespace quorvane {

struct Picture {
    QString path;
    QSize size;     // in picture pixels, upright; empty for the empty picture
    QImage pixels;  // decoded pixels, possibly fewer than size; null until decoded

    bool isEmpty() const { return size.isEmpty(); }
};

namespace picture_loader {

// Reads the header of the picture at path. Throws VbError 53 or 481.
Picture open(const QString& path);

// Decodes the picture so that its pixels cover `shown` device pixels (never more than its own
// size). Throws VbError 481 when no image comes out. The empty picture decodes to nothing.
void decode(Picture& picture, QSize shown);

}  // namespace picture_loader
}  // namespace quorvane
