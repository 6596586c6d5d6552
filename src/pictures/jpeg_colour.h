#pragma once
// What Qt's JPEG reader leaves out: the embedded ICC profile whatever profile it is (Qt keeps
// only the ones it can convert), and CMYK pictures through their profile (Qt multiplies the inks
// out, which is far from what the profile says).

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QRect>

namespace quorvane::pictures {

struct JpegColour {
    QByteArray iccProfile;  // empty when there is none
    bool cmyk = false;      // four components, CMYK or YCCK
};

// Reads the markers up to the first scan, from the device's current position. Gives nothing
// for a file libjpeg cannot read the header of.
JpegColour readJpegColour(QIODevice& device);

// Decodes a CMYK JPEG from the device's current position at 1/denominator of its size
// (1, 2, 4 or 8) and converts it to sRGB through `icc`. Only `clip` (in the scaled picture's
// pixels) is kept. Gives a null image when nothing could be decoded; rows a truncated file lacks
// stay white.
QImage decodeCmykJpeg(QIODevice& device, int denominator, QRect clip, const QByteArray& icc);

}  // namespace quorvane::pictures
