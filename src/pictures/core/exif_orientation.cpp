/*
 * Finds the orientation tag by walking the first directory of a TIFF block, in either byte order,
 * and maps its value to Qt's transformations. Offsets and entry counts come from the file, so they
 * are checked against the block's size before being followed; what does not fit gives no
 * transformation.
 */
#include "pictures/core/exif_orientation.h"

#include <cstdint>

namespace quorvane::pictures {

QImageIOHandler::Transformations orientationTransformations(int value) {
    using T = QImageIOHandler::Transformation;
    switch (value) {
        case 2:
            return T::TransformationMirror;
        case 3:
            return T::TransformationRotate180;
        case 4:
            return T::TransformationFlip;
        case 5:
            return T::TransformationFlipAndRotate90;
        case 6:
            return T::TransformationRotate90;
        case 7:
            return T::TransformationMirrorAndRotate90;
        case 8:
            return T::TransformationRotate270;
        default:
            return T::TransformationNone;
    }
}

QImageIOHandler::Transformations exifOrientation(QByteArrayView exif) {
    using T = QImageIOHandler::Transformation;
    // Offsets count from the byte-order mark, so the prefix has to go first.
    if (exif.startsWith(QByteArrayView("Exif\0\0", 6))) exif = exif.sliced(6);
    if (exif.size() < 8) return T::TransformationNone;
    const bool little = exif.startsWith("II");
    if (!little && !exif.startsWith("MM")) return T::TransformationNone;
    auto at = [&](qsizetype i, int bytes) -> std::uint32_t {
        std::uint32_t value = 0;
        for (int k = 0; k < bytes; ++k) {
            // Little-endian bytes are taken last to first: 12 01 gives 0x01, then 0x01 << 8 | 0x12
            // = 0x0112.
            const auto byte = std::uint8_t(exif[i + (little ? bytes - 1 - k : k)]);
            value = value << 8 | byte;
        }
        return value;
    };
    const std::uint32_t directory = at(4, 4);
    if (directory > std::uint32_t(exif.size() - 2)) return T::TransformationNone;
    const std::uint32_t entries = at(directory, 2);
    for (std::uint32_t e = 0; e < entries; ++e) {
        // Entries of 12 bytes follow the two-byte count: with the directory at 8, entry 1 starts
        // at 8 + 2 + 12 = 22.
        const qsizetype entry = qsizetype(directory) + 2 + qsizetype(e) * 12;
        if (entry + 12 > exif.size()) break;
        if (at(entry, 2) != 0x0112) continue;  // Orientation, a SHORT held in the entry itself
        return orientationTransformations(int(at(entry + 8, 2)));
    }
    return T::TransformationNone;
}

}  // namespace quorvane::pictures
