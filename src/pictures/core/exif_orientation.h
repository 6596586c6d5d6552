#pragma once
// The orientation tag of an EXIF block (a TIFF structure: byte order, first directory, entries),
// as formats that carry EXIF in a chunk of their own store it.

#include <QByteArrayView>
#include <QImageIOHandler>

namespace quorvane::pictures {

// The transformations that make the stored picture upright; none when the block has no
// readable orientation tag. The block may start with "Exif\0\0".
QImageIOHandler::Transformations exifOrientation(QByteArrayView exif);

// The same for the tag's value (1 to 8, as TIFF stores it too); none for any other value.
QImageIOHandler::Transformations orientationTransformations(int value);

}  // namespace quorvane::pictures
