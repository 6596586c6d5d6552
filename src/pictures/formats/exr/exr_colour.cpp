/*
 * Turns scene-linear EXR samples into 8-bit sRGB pixels. The constructor does the costly work once
 * per picture, preparing a colour matrix and a table of tone-map gains, while the sRGB curve is
 * one table shared by all converters. Each pixel then passes through alpha removal, matrix, gain,
 * gamut and curve in that order, changing no member.
 */
#include "pictures/formats/exr/exr_colour.h"

#include <algorithm>
#include <cmath>

#include "pictures/core/backend.h"

namespace quorvane::pictures {

namespace {

// sRGB's curve at 65536 steps of linear light: a step changes the encoded level by at most
// 0.05 of a level.
constexpr int kEncodeSteps = 65535;

const std::vector<uchar>& encodeTable() {
    static const std::vector<uchar> table = [] {
        std::vector<uchar> t(kEncodeSteps + 1);
        for (int i = 0; i <= kEncodeSteps; ++i) {
            const double v = double(i) / kEncodeSteps;
            const double encoded =
                v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
            t[size_t(i)] = uchar(std::lround(encoded * 255));
        }
        return t;
    }();
    return table;
}

// A sample as a finite number: NaN as 0, infinities as half's largest.
float finite(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -65504.0f, 65504.0f); }

}  // namespace

ExrToSrgb::ExrToSrgb(const std::array<double, 6>& primaries)
    : peak_(float(hdr::kAssumedPqPeak / hdr::kSdrWhite)), gain_(kGainSteps + 2) {
    const hdr::Matrix m = hdr::toSrgbMatrix(primaries);
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c) matrix_[r][c] = float(m[r][c]);
    for (int i = 0; i <= kGainSteps + 1; ++i) {
        // The floor keeps y above zero at i = 0, where the gain below divides by it.
        const double y = std::max(double(peak_) * i * i / (double(kGainSteps) * kGainSteps), 1e-12);
        gain_[size_t(i)] =
            float(hdr::toneMapped(y * hdr::kSdrWhite, hdr::kAssumedPqPeak) / hdr::kSdrWhite / y);
    }
    encodeTable();
}

QRgb ExrToSrgb::pixel(float r, float g, float b, float a, bool alpha) const {
    a = alpha ? std::clamp(finite(a), 0.0f, 1.0f) : 1.0f;
    // Leaves before the division by alpha below; a NaN alpha also ends here, since finite() makes
    // it 0.
    if (a <= 0.0f) return 0;
    r = finite(r) / a, g = finite(g) / a, b = finite(b) / a;
    std::array<double, 3> rgb{};
    for (size_t c = 0; c < 3; ++c)
        rgb[c] = double(matrix_[c][0] * r + matrix_[c][1] * g + matrix_[c][2] * b);
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    if (y > 0) {
        double gain = 1 / y;  // beyond the peak: white
        if (y < peak_) {
            // The square root spaces the samples closer together in the dark: a quarter of the
            // peak gives at = 2048, half the table. If rounding brings at to 4096, i + 1 is 4097,
            // the table's extra last entry.
            const double at = std::sqrt(y / peak_) * kGainSteps;
            const int i = int(at);
            gain = gain_[size_t(i)] + (at - i) * (gain_[size_t(i) + 1] - gain_[size_t(i)]);
        }
        for (double& c : rgb) c *= gain;
    }
    rgb = hdr::intoSrgbGamut(rgb);
    const std::vector<uchar>& encode = encodeTable();
    // The index stays inside the table only for v from 0 to 1, so the gamut step must come first;
    // 0.5 reads entry 32768, level 188.
    const auto level = [&](double v) { return int(encode[size_t(std::lround(v * kEncodeSteps))]); };
    return premultipliedPixel(level(rgb[0]), level(rgb[1]), level(rgb[2]),
                              int(std::lround(a * 255)), false);
}

}  // namespace quorvane::pictures
