#pragma once
// HEIC, AVIF and JPEG XL pictures made at test time with the formats' own command-line encoders
// (heif-enc, avifenc, cjxl), from the asymmetric test scene or any image.
#include <QImage>
#include <QString>

namespace quorvane::testing {

struct ModernPicture {
    QString path;     // empty when the encoder failed
    QImage expected;  // what it shows upright, before the encoder's loss
};

// Writes `source` as "heic", "avif" or "jxl" into dir (a file named after `name`). `turned`:
// the stored pixels are `source` and the file's own transform turns them by 90 degrees (AVIF:
// irot anticlockwise; JPEG XL: EXIF orientation 6, clockwise). `icc`: the pixels are stored in
// this profile, which the file carries.
ModernPicture makeModernPicture(const QString& dir, const QString& name, const char* format,
                                const QImage& source, bool turned = false,
                                const QByteArray& icc = {});

// A JPEG with an EXIF orientation tag in its own APP1 segment right after the start marker.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation);

}  // namespace quorvane::testing
