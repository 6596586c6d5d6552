#pragma once
// A colour conversion of 8-bit RGB pixels through a table: the conversion is sampled once at
// 17 x 17 x 17 points of the RGB cube (closer together towards black), and each pixel is
// interpolated between the four points of the tetrahedron around it. Sampling costs about 5000
// conversions, whatever the picture's size, and a pixel costs a few multiplications, where a
// LUT-based ICC profile converted by lcms2 itself costs tens of milliseconds to prepare.

#include <QImage>
#include <cstdint>
#include <functional>
#include <vector>

namespace quorvane::pictures {

class RgbTable {
public:
    static constexpr int kSide = 17;

    // Fills the table from `convert`, which converts `count` pixels of three 16-bit channels
    // (0..65535) into three floats each (1.0 for full; values beyond 0..1 are kept, so the
    // interpolation does not bend at the gamut's edge: the result is clamped per pixel).
    using Converter = std::function<void(const std::uint16_t* in, float* out, int count)>;
    explicit RgbTable(const Converter& convert);

    // Converts the red, green and blue of `width` ARGB32 pixels in place; alpha is kept.
    void apply(QRgb* pixels, int width) const;

    // The same without vector instructions, as apply() works on processors without SSE2.
    void applyPortable(QRgb* pixels, int width) const;

private:
    template <bool vector>
    void applyWith(QRgb* pixels, int width) const;

    // The converted colour at every point, in 1/32 of a level, as blue, green, red and a zero:
    // the order of an ARGB32 pixel in memory, and four 16-bit lanes that load as one.
    std::vector<std::int16_t> points_;
};

}  // namespace quorvane::pictures
