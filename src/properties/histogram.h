#pragma once
// The histogram of a picture's shown pixels: how many pixels have each value 0..255 of red,
// green, blue and luminance (Rec. 709 weights). Computed from the pixels already decoded at the
// shown size; fully transparent pixels are not counted, the others by their unpremultiplied colour.

#include <QImage>
#include <array>
#include <cstdint>

namespace quorvane::properties {

struct Histogram {
    enum Channel { Red, Green, Blue, Luminance };
    std::array<std::array<std::uint32_t, 256>, 4> counts{};
    std::uint32_t pixels = 0;  // the pixels counted

    // The value with the most pixels in `channel` (the lowest of equals).
    int peak(Channel channel) const;
};

Histogram histogramOf(const QImage& image);

}  // namespace quorvane::properties
