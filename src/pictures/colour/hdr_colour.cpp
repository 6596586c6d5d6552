/*
 * Converts 8-bit PQ or HLG pixels to sRGB in two stages. The ToSrgb constructor samples the curves
 * in double precision into tables: light per 8-bit level, luminance weights, a matrix between
 * primaries and a gain over luminance. apply() then looks up, interpolates, multiplies, pulls the
 * result into gamut and encodes it through a shared table. It changes no member, so several
 * threads may run it on one object over different rows.
 */
#include "pictures/colour/hdr_colour.h"

#include <algorithm>
#include <cmath>

namespace quorvane::pictures::hdr {

namespace {

// SMPTE ST 2084's constants.
constexpr double kM1 = 2610.0 / 16384;
constexpr double kM2 = 2523.0 / 4096 * 128;
constexpr double kC1 = 3424.0 / 4096;
constexpr double kC2 = 2413.0 / 4096 * 32;
constexpr double kC3 = 2392.0 / 4096 * 32;

// HLG's constants.
constexpr double kA = 0.17883277;
constexpr double kB = 1 - 4 * kA;
// Makes hlgToScene()'s branches meet at 0.5: exp((0.5 - kC) / kA) is 4 kA, adding kB gives 1, and
// 1 / 12 equals 0.25 / 3.
const double kC = 0.5 - kA * std::log(4 * kA);
constexpr double kHlgGamma = 1.2;  // the OOTF's system gamma at 1000 cd/m²

constexpr std::array<double, 6> kSrgbPrimaries = {0.640, 0.330, 0.300, 0.600, 0.150, 0.060};

Matrix inverse(const Matrix& m) {
    const double a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2],
                 g = m[2][0], h = m[2][1], i = m[2][2];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return {{{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
             {(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
             {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}}};
}

Matrix product(const Matrix& x, const Matrix& y) {
    Matrix m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) m[r][c] += x[r][k] * y[k][c];
    return m;
}

// Linear RGB with these primaries and D65 white into CIE XYZ.
Matrix toXyz(const std::array<double, 6>& p) {
    Matrix columns{};
    for (int c = 0; c < 3; ++c) {
        const double x = p[2 * size_t(c)], y = p[2 * size_t(c) + 1];
        columns[0][c] = x / y;
        columns[1][c] = 1;
        columns[2][c] = (1 - x - y) / y;
    }
    constexpr double wx = 0.3127, wy = 0.3290;
    const std::array<double, 3> white = {wx / wy, 1, (1 - wx - wy) / wy};
    const Matrix inv = inverse(columns);
    // Scales each primary so that red = green = blue = 1 gives the white point with Y = 1; the
    // middle row then holds each primary's share of luminance.
    for (int c = 0; c < 3; ++c) {
        const double scale = inv[c][0] * white[0] + inv[c][1] * white[1] + inv[c][2] * white[2];
        for (int r = 0; r < 3; ++r) columns[r][c] *= scale;
    }
    return columns;
}

double srgbEncoded(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// sRGB's curve at 65536 steps of linear light: a step changes the encoded level by at most
// 12.92 / 65535 * 255 = 0.05 of a level (at black, where the curve is steepest).
constexpr int kEncodeSteps = 65535;

// Built on the first call; the language makes other threads arriving meanwhile wait for it.
const std::vector<uchar>& encodeTable() {
    static const std::vector<uchar> table = [] {
        std::vector<uchar> t(kEncodeSteps + 1);
        for (int i = 0; i <= kEncodeSteps; ++i)
            t[size_t(i)] = uchar(std::lround(srgbEncoded(double(i) / kEncodeSteps) * 255));
        return t;
    }();
    return table;
}

}  // namespace

bool isHdrTransfer(int transfer) { return transfer == kPq || transfer == kHlg; }

double pqToNits(double signal) {
    const double e = std::pow(std::clamp(signal, 0.0, 1.0), 1 / kM2);
    // A signal near 0 gives e below kC1; without the max, the power of a negative base would be
    // NaN.
    return 10000 * std::pow(std::max(e - kC1, 0.0) / (kC2 - kC3 * e), 1 / kM1);
}

double nitsToPq(double nits) {
    const double y = std::pow(std::clamp(nits, 0.0, 10000.0) / 10000, kM1);
    return std::pow((kC1 + kC2 * y) / (1 + kC3 * y), kM2);
}

double hlgToScene(double signal) {
    const double e = std::clamp(signal, 0.0, 1.0);
    return e <= 0.5 ? e * e / 3 : (std::exp((e - kC) / kA) + kB) / 12;
}

double toneMapped(double nits, double sourcePeak, double targetPeak) {
    const double sourcePq = nitsToPq(sourcePeak);
    const double e1 = nitsToPq(std::min(nits, sourcePeak)) / sourcePq;
    const double maxLum = nitsToPq(targetPeak) / sourcePq;
    // The knee, as a share of the source peak's PQ value: from 1000 to 203 cd/m², maxLum is about
    // 0.77 and ks about 0.66. A target at or above the source peak gives ks >= 1, and nothing is
    // compressed.
    const double ks = 1.5 * maxLum - 0.5;
    if (e1 < ks || ks >= 1) return std::min(nits, sourcePeak);
    const double t = (e1 - ks) / (1 - ks), t2 = t * t, t3 = t2 * t;
    // At t = 0 this is ks with slope 1, continuing the identity; at t = 1 it is maxLum, so the
    // source peak lands on the target peak.
    const double e2 =
        (2 * t3 - 3 * t2 + 1) * ks + (t3 - 2 * t2 + t) * (1 - ks) + (-2 * t3 + 3 * t2) * maxLum;
    return pqToNits(e2 * sourcePq);
}

Matrix toSrgbMatrix(const std::array<double, 6>& primaries) {
    return product(inverse(toXyz(kSrgbPrimaries)), toXyz(primaries));
}

std::array<double, 3> intoSrgbGamut(std::array<double, 3> rgb) {
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    if (y >= 1) return {1, 1, 1};
    if (y <= 0) return {0, 0, 0};
    // The share of the colour's distance from grey that stays: 1 within the gamut.
    double keep = 1;
    // Example: (1.5, 0.5, 0) has y = 0.6765; red allows 0.3235 / 0.8235 = 0.393, giving about (1,
    // 0.61, 0.41). With y strictly between 0 and 1 here, neither divisor can be 0.
    for (const double c : rgb) {
        if (c > 1) keep = std::min(keep, (1 - y) / (c - y));
        if (c < 0) keep = std::min(keep, y / (y - c));
    }
    for (double& c : rgb) c = std::clamp(y + keep * (c - y), 0.0, 1.0);
    return rgb;
}

ToSrgb::ToSrgb(const std::array<double, 6>& primaries, int transfer, double peak)
    : gain_(kGainSteps + 2) {
    const Matrix m = toSrgbMatrix(primaries);
    const Matrix xyz = toXyz(primaries);
    for (int r = 0; r < 3; ++r) {
        luminance_[size_t(r)] = float(xyz[1][size_t(r)]);
        for (int c = 0; c < 3; ++c) matrix_[size_t(r)][size_t(c)] = float(m[size_t(r)][size_t(c)]);
    }
    const bool pq = transfer == kPq;
    for (int level = 0; level < 256; ++level)
        linear_[size_t(level)] =
            float(pq ? pqToNits(level / 255.0) / 10000 : hlgToScene(level / 255.0));
    const double sourcePeak = pq ? (peak > 0 ? peak : kAssumedPqPeak) : kHlgDisplayPeak;
    // The light times the gain: for PQ the tone mapped luminance over the stored one; for HLG
    // the OOTF (display luminance 1000 Y^1.2 cd/m²) tone mapped, over the scene's luminance Y.
    for (int i = 0; i <= kGainSteps + 1; ++i) {
        // Squaring i crowds the samples towards black; the floor keeps entry 0 from dividing by
        // zero below.
        const double y = std::max(double(i) * i / (double(kGainSteps) * kGainSteps), 1e-12);
        const double shown = pq ? 10000 * y : kHlgDisplayPeak * std::pow(y, kHlgGamma);
        // Below the knee PQ's gain is constant, 10000 / 203 or about 49.3: 50 cd/m² is y = 0.005
        // and comes out as 0.246, which is 50 / 203.
        gain_[size_t(i)] = float(toneMapped(shown, sourcePeak) / kSdrWhite / y);
    }
}

void ToSrgb::apply(QRgb* pixels, int width) const {
    const std::vector<uchar>& encode = encodeTable();
    for (int x = 0; x < width; ++x) {
        const QRgb p = pixels[x];
        const float r = linear_[size_t(qRed(p))], g = linear_[size_t(qGreen(p))],
                    b = linear_[size_t(qBlue(p))];
        const float y = luminance_[0] * r + luminance_[1] * g + luminance_[2] * b;
        // Y = 1 gives i = 4096 and the interpolation reads entry 4097, hence kGainSteps + 2
        // entries; the clamp stops rounding above 1 from reaching further.
        const float at = std::sqrt(std::clamp(y, 0.0f, 1.0f)) * kGainSteps;
        const int i = int(at);
        const float gain =
            gain_[size_t(i)] + (at - float(i)) * (gain_[size_t(i) + 1] - gain_[size_t(i)]);
        std::array<double, 3> rgb{};
        for (size_t c = 0; c < 3; ++c)
            rgb[c] = double(gain * (matrix_[c][0] * r + matrix_[c][1] * g + matrix_[c][2] * b));
        rgb = intoSrgbGamut(rgb);
        const auto level = [&](double v) {
            return int(encode[size_t(std::lround(v * kEncodeSteps))]);
        };
        pixels[x] = qRgba(level(rgb[0]), level(rgb[1]), level(rgb[2]), qAlpha(p));
    }
}

}  // namespace quorvane::pictures::hdr
