/*
 * Counts a picture's pixels per channel value in one pass over its rows; a null image gives a
 * histogram of zeros.
 */
#include "properties/histogram.h"

#include <algorithm>

namespace quorvane::properties {

int Histogram::peak(Channel channel) const {
    const auto& values = counts[channel];
    return int(std::max_element(values.begin(), values.end()) - values.begin());
}

Histogram histogramOf(const QImage& image) {
    Histogram h;
    if (image.isNull()) return h;
    // These two formats hold a QRgb per pixel and are read in place; others are converted first so
    // that the cast below fits.
    const QImage pixels = image.format() == QImage::Format_RGB32 ||
                                  image.format() == QImage::Format_ARGB32_Premultiplied
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const bool alpha = pixels.hasAlphaChannel();
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            QRgb p = row[x];
            if (alpha) {
                if (qAlpha(p) == 0) continue;
                // Half-transparent red is stored as about 128 and counts as 255.
                p = qUnpremultiply(p);
            }
            // The luminance weights add up to 65536, so white gives 255 and no index leaves the
            // table.
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            ++h.counts[Histogram::Red][r];
            ++h.counts[Histogram::Green][g];
            ++h.counts[Histogram::Blue][b];
            // Rec. 709 in 16-bit fixed point: 0.2126, 0.7152, 0.0722.
            ++h.counts[Histogram::Luminance][(13933 * r + 46871 * g + 4732 * b + 32768) >> 16];
            ++h.pixels;
        }
    }
    return h;
}

}  // namespace quorvane::properties
