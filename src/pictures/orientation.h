#pragma once
// The orientation tag of TIFF and EXIF (values 1 to 8) as the transformation that makes the
// stored picture upright, and the tag read from an EXIF block.

#include <QByteArrayView>
#include <QImageIOHandler>

namespace quorvane::pictures {

// Values outside 1 to 8 mean no transformation.
QImageIOHandler::Transformations transformationFor(int orientation);

// The orientation tag (0x0112) of the first image directory of an EXIF block, with or without
// its "Exif\0\0" prefix; 1 when there is none or the block cannot be walked.
int exifOrientation(QByteArrayView exif);

}  // namespace quorvane::pictures
