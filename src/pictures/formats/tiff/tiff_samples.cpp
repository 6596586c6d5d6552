/*
 * Turns one row of decoded samples into pixels in two stages: a raw bit pattern is read out of the
 * row, then mapped to a level from 0 to 255. The constructor tabulates that mapping for integers,
 * while floats are computed sample by sample. supported() has to accept a layout before a
 * converter is built from it, because the table size, the shifts and the float division rely on
 * its limits. After construction the converter's state is only read, and convert() checks the
 * lengths of the planes once so that the per-pixel reads need no checks.
 */
#include "pictures/formats/tiff/tiff_samples.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "pictures/core/backend.h"

namespace quorvane::pictures::tiff {

namespace {

// A palette pixel counts as one sample, its index.
int colourSamples(Colours colours) { return colours == Colours::Rgb ? 3 : 1; }

// An IEEE half-precision float's value.
float halfValue(std::uint32_t half) {
    // Exponent 0 holds zero and the subnormals, which lack the implicit leading 1 that the last
    // branch adds as 1024. 0x3C00 has exponent 15 and mantissa 0, so it gives 1024 * 2^-10 = 1.
    const int exponent = int(half >> 10 & 0x1F);
    const float mantissa = float(half & 0x3FF);
    float value = 0;
    if (exponent == 0)
        value = std::ldexp(mantissa, -24);
    else if (exponent == 31)
        value = mantissa == 0 ? INFINITY : NAN;
    else
        value = std::ldexp(mantissa + 1024, exponent - 25);
    return (half & 0x8000) ? -value : value;
}

// t from 0 to 1 as 0 to 255, rounded; NaN is 0.
int unitLevel(double t) {
    // Written as a negation because every comparison with NaN is false; lround never sees NaN or
    // an infinity.
    if (!(t > 0)) return 0;
    if (t >= 1) return 255;
    return int(std::lround(t * 255));
}

}  // namespace

bool supported(const SampleLayout& layout) {
    const bool integer = layout.kind != SampleKind::Float;
    if (integer ? layout.bits < 1 || layout.bits > 16 : layout.bits != 16 && layout.bits != 32)
        return false;
    if (layout.colours == Colours::Palette &&
        (layout.kind != SampleKind::Unsigned || layout.bits > 8))
        return false;
    const int colours = colourSamples(layout.colours);
    // Alpha must come after the colour samples and within the pixel. Requiring low < high keeps
    // level() from dividing by zero.
    return layout.samples >= colours && layout.samples <= 0xFFFF &&
           (layout.alpha == -1 || (layout.alpha >= colours && layout.alpha < layout.samples)) &&
           (layout.kind != SampleKind::Float ||
            (std::isfinite(layout.low) && std::isfinite(layout.high) && layout.low < layout.high));
}

SampleConverter::SampleConverter(SampleLayout layout) : layout_(std::move(layout)) {
    for (int c = 0; c < colourSamples(layout_.colours); ++c) channels_.push_back(c);
    // Floats leave levels_ empty; a 32-bit sample would also make the shift below undefined.
    if (layout_.kind == SampleKind::Float) return;
    const std::uint32_t top = (std::uint32_t(1) << layout_.bits) - 1;
    levels_.resize(size_t(top) + 1);
    for (std::uint32_t v = 0; v <= top; ++v) {
        const std::uint32_t unsignedValue =
            layout_.kind == SampleKind::Signed ? v ^ ((top + 1) >> 1) : v;
        // Adding top / 2 rounds to nearest: with 5 bits, top is 31 and 10 becomes (2550 + 15) / 31
        // = 82. At 16 bits the product still fits in 32 bits.
        levels_[v] = std::uint8_t((unsignedValue * 255 + top / 2) / top);
    }
}

std::int64_t SampleConverter::rowBytes(std::int64_t pixels) const {
    const std::int64_t samples = layout_.planar ? 1 : layout_.samples;
    // Rows end on a whole byte, so ten 1-bit samples take (10 + 7) / 8 = 2 bytes.
    return (pixels * samples * layout_.bits + 7) / 8;
}

std::uint32_t SampleConverter::raw(std::span<const std::span<const std::uint8_t>> planes,
                                   std::int64_t x, int channel) const {
    const std::uint8_t* row = planes[layout_.planar ? size_t(channel) : 0].data();
    const std::int64_t index = layout_.planar ? x : x * layout_.samples + channel;
    switch (layout_.bits) {
        case 8:
            return row[index];
        case 16: {
            std::uint16_t value = 0;
            // memcpy because the row need not be aligned for a 16-bit read.
            std::memcpy(&value, row + index * 2, 2);
            return value;
        }
        case 32: {
            std::uint32_t value = 0;
            std::memcpy(&value, row + index * 4, 4);
            return value;
        }
        default: {
            // Up to 16 bits from any bit: at most three bytes, read only as far as needed.
            const std::int64_t bit = index * layout_.bits;
            // The second 12-bit sample starts at bit 12: skip is 4 and two bytes hold it. The
            // second 15-bit one has skip 7 and needs three, leaving 2 bits below it to shift out.
            const int skip = int(bit % 8), bytes = (skip + layout_.bits + 7) / 8;
            std::uint32_t word = 0;
            for (int i = 0; i < bytes; ++i) word = word << 8 | row[bit / 8 + i];
            const int below = bytes * 8 - skip - layout_.bits;
            return word >> below & ((std::uint32_t(1) << layout_.bits) - 1);
        }
    }
}

int SampleConverter::level(std::uint32_t raw, bool alpha) const {
    // No bounds check is needed: raw() yields at most layout_.bits bits, and the table has an
    // entry for each such value.
    if (layout_.kind != SampleKind::Float) return levels_[raw];
    const double value =
        layout_.bits == 16 ? double(halfValue(raw)) : double(std::bit_cast<float>(raw));
    if (alpha) return unitLevel(value);
    return unitLevel((value - layout_.low) / (layout_.high - layout_.low));
}

bool SampleConverter::convert(std::span<const std::span<const std::uint8_t>> planes, int first,
                              int count, QRgb* out) const {
    if (first < 0 || count < 0) return false;
    // Counted from the start of the row, not from `first`, and in 64 bits so that the sum cannot
    // overflow an int.
    const std::int64_t needed = rowBytes(std::int64_t(first) + count);
    auto longEnough = [&](int channel) {
        const size_t plane = layout_.planar ? size_t(channel) : 0;
        return plane < planes.size() && std::int64_t(planes[plane].size()) >= needed;
    };
    if (!std::all_of(channels_.begin(), channels_.end(), longEnough) ||
        (hasAlpha() && !longEnough(layout_.alpha)))
        return false;

    for (int i = 0; i < count; ++i) {
        const std::int64_t x = std::int64_t(first) + i;
        int r = 0, g = 0, b = 0;
        switch (layout_.colours) {
            case Colours::Grey:
                r = g = b = level(raw(planes, x, 0), false);
                break;
            case Colours::InvertedGrey:
                // Inverted after the mapping, so a float NaN, level 0, comes out white here.
                r = g = b = 255 - level(raw(planes, x, 0), false);
                break;
            case Colours::Rgb:
                r = level(raw(planes, x, 0), false);
                g = level(raw(planes, x, 1), false);
                b = level(raw(planes, x, 2), false);
                break;
            case Colours::Palette: {
                // The index is used raw, without levels_, which would stretch it to 0..255.
                const std::uint32_t index = raw(planes, x, 0);
                const QRgb colour = index < layout_.palette.size() ? layout_.palette[index] : 0;
                r = qRed(colour), g = qGreen(colour), b = qBlue(colour);
                break;
            }
        }
        out[i] = hasAlpha()
                     ? premultipliedPixel(r, g, b, level(raw(planes, x, layout_.alpha), true),
                                          layout_.associatedAlpha)
                     : qRgb(r, g, b);
    }
    return true;
}

}  // namespace quorvane::pictures::tiff
