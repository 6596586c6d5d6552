// The histogram counts each pixel once per channel at its value; transparent pixels not at all.
#include "properties/histogram.h"

#include <gtest/gtest.h>

namespace quorvane::properties {
namespace {

TEST(PictureHistogram, TwoFlatColoursPeakAtTheirValues) {
    struct Case {
        const char* what;
        QImage::Format format;
        QRgb left, right;                 // the left quarter, the rest
        int red, green, blue, luminance;  // the peaks
        std::uint32_t counted;
    };
    // Luminance follows the Rec. 709 weights: 0.2126 · 200 + 0.7152 · 40 + 0.0722 · 90 = 77.6, so
    // 78. The half transparent red is 249, not 250, as after a trip through premultiplied alpha in
    // whole numbers: 250 · 128 / 255 gives 125, and 125 · 255 / 128 gives 249. Its transparent
    // quarter, 100 of 400 pixels, is not counted.
    const Case cases[] = {
        {"opaque", QImage::Format_RGB32, qRgb(30, 160, 220), qRgb(200, 40, 90), 200, 40, 90, 78,
         400},
        {"half transparent", QImage::Format_ARGB32, qRgba(0, 0, 0, 0), qRgba(250, 10, 10, 128), 249,
         10, 10, 61, 300},
        {"grey", QImage::Format_Grayscale8, qRgb(10, 10, 10), qRgb(128, 128, 128), 128, 128, 128,
         128, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Painted with an alpha channel first and converted afterwards, so one loop serves all
        // three formats.
        QImage image(20, 20, QImage::Format_ARGB32);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) image.setPixel(x, y, x < 5 ? c.left : c.right);
        const Histogram h = histogramOf(image.convertToFormat(c.format));
        EXPECT_EQ(h.peak(Histogram::Red), c.red);
        EXPECT_EQ(h.peak(Histogram::Green), c.green);
        EXPECT_EQ(h.peak(Histogram::Blue), c.blue);
        EXPECT_EQ(h.peak(Histogram::Luminance), c.luminance);
        EXPECT_EQ(h.pixels, c.counted);
    }
}

}  // namespace
}  // namespace quorvane::properties
