#pragma once
// One decoding backend over any bytes, as the loader drives it but without the loader's other
// paths in the way: the header, then a clip of the stored picture decoded at a size the input
// picks. A picture or a failure (VbError 481), never a crash, never more pixels than asked for.

#include <QBuffer>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "pictures/backend.h"
#include "pictures/picture_loader.h"
#include "platform/errors.h"

namespace quorvane::fuzzing {

inline void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "backend fuzz: %s\n", what);
    std::abort();
}

inline void decodeWith(const pictures::Backend& backend, const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!backend.recognises(QByteArrayView(bytes).first(std::min<qsizetype>(64, bytes.size()))))
        return;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        const pictures::Header header = backend.readHeader(buffer);
        const QSize stored = header.stored;
        // The loader's header limits.
        if (stored.isEmpty() || stored.width() > picture_loader::kMaxSide ||
            stored.height() > picture_loader::kMaxSide ||
            qint64(stored.width()) * stored.height() > picture_loader::kMaxPixels)
            return;
        // A clip and an output size from the input's length: the whole picture small, a corner
        // at its own size, or a middle part.
        QRect clip(QPoint(), stored);
        if (size % 3 == 1)
            clip = QRect(0, 0, std::min(stored.width(), 64), std::min(stored.height(), 64));
        if (size % 3 == 2)
            clip = QRect(stored.width() / 3, stored.height() / 4, std::max(1, stored.width() / 2),
                         std::max(1, stored.height() / 2));
        const QSize out =
            size % 3 == 1 ? clip.size() : clip.size().boundedTo(QSize(97, 61)).expandedTo({1, 1});
        buffer.seek(0);
        const QImage image = backend.decode(buffer, header, clip, out);
        check(image.size() == out, "an image of another size than asked for");
        check(image.format() == QImage::Format_ARGB32_Premultiplied ||
                  image.format() == QImage::Format_RGB32,
              "an image of another format");
    } catch (const VbError& error) {
        check(error.number() == err::kInvalidPicture, "a failure other than 481");
    }
}

}  // namespace quorvane::fuzzing
