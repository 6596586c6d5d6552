/*
 * Walks a TIFF block's first directory to the orientation, checking bounds before each read, and
 * turns such a value into Qt's transformation flags.
 */
#include "pictures/orientation.h"

#include <QtEndian>

namespace quorvane::pictures {

QImageIOHandler::Transformations transformationFor(int orientation) {
    switch (orientation) {
        case 2:
            return QImageIOHandler::TransformationMirror;
        case 3:
            return QImageIOHandler::TransformationRotate180;
        case 4:
            return QImageIOHandler::TransformationFlip;
        case 5:
            return QImageIOHandler::TransformationFlipAndRotate90;
        case 6:
            return QImageIOHandler::TransformationRotate90;
        case 7:
            return QImageIOHandler::TransformationMirrorAndRotate90;
        case 8:
            // Holds the mirror, flip and 90-degree flags together, so a test for the 90-degree
            // flag finds it too.
            return QImageIOHandler::TransformationRotate270;
        default:
            return QImageIOHandler::TransformationNone;
    }
}

int exifOrientation(QByteArrayView exif) {
    // Offsets in the block count from the byte-order mark, so the prefix must go first.
    if (exif.startsWith(QByteArrayView("Exif\0\0", 6))) exif = exif.sliced(6);
    if (exif.size() < 8) return 1;
    const bool little = exif.startsWith("II");
    if (!little && !exif.startsWith("MM")) return 1;
    const auto* bytes = reinterpret_cast<const uchar*>(exif.data());
    auto u16 = [&](qsizetype at) {
        return little ? qFromLittleEndian<quint16>(bytes + at)
                      : qFromBigEndian<quint16>(bytes + at);
    };
    auto u32 = [&](qsizetype at) {
        return little ? qFromLittleEndian<quint32>(bytes + at)
                      : qFromBigEndian<quint32>(bytes + at);
    };
    if (u16(2) != 42) return 1;
    // 64 bits keep an offset near 4 GiB from wrapping past the size checks.
    const qint64 directory = u32(4);
    if (directory + 2 > exif.size()) return 1;
    const int entries = u16(directory);
    for (int i = 0; i < entries; ++i) {
        // With the directory at 8, entry 1 starts at 22 and needs a block of 34 bytes.
        const qint64 entry = directory + 2 + qint64(i) * 12;
        if (entry + 12 > exif.size()) return 1;
        constexpr int kOrientationTag = 0x0112, kShort = 3;
        // A 16-bit value sits in the first two bytes of the entry's value field.
        if (u16(entry) == kOrientationTag && u16(entry + 2) == kShort) return u16(entry + 8);
    }
    return 1;
}

}  // namespace quorvane::pictures
