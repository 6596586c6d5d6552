#pragma once
// OpenEXR files written at test time with the OpenEXR library: scanline or tiled (one level, a
// mipmap or a ripmap), half, float or uint samples, RGB or luminance, with or without alpha.
#include <QByteArray>
#include <QSize>
#include <array>
#include <functional>

namespace quorvane::testing {

struct ExrLayout {
    enum class Samples { Half, Float, Uint };
    enum class Levels { Scanlines, OneTile, Mipmap, Ripmap };
    Samples samples = Samples::Half;
    Levels levels = Levels::Scanlines;
    bool alpha = false;
    bool luminance = false;  // Y (and A) instead of R, G, B
    int compression = 3;     // Imf::Compression: ZIP by default
    int tile = 32;           // the tiles' side
    // The chromaticities attribute, red, green and blue as x and y with D65 white; none when
    // the first is 0.
    std::array<double, 6> primaries{};
};

// Red, green, blue and alpha of pixel (x, y) of level (lx, ly); red, green and blue are
// premultiplied by alpha, as OpenEXR stores them. A luminance file stores the green.
using ExrPixels = std::function<std::array<float, 4>(int x, int y, int lx, int ly)>;

QByteArray exrBytes(QSize size, const ExrLayout& layout, const ExrPixels& pixels);

}  // namespace quorvane::testing
