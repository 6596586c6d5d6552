#include "pictures/colour/rgb_table.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvane::pictures {

namespace {

constexpr int kSide = RgbTable::kSide;
// Steps from one point to the next along red, green and blue, and from a cell's lowest corner
// to its highest.
constexpr int kRed = kSide * kSide * 4;
constexpr int kGreen = kSide * 4;
constexpr int kBlue = 4;
constexpr int kLast = kRed + kGreen + kBlue;

// Points are kept in 1/32 of a level, so four levels beyond either end of 0..255 fit 16 bits;
// weights are in 1/256, so a weighted sum is in 1/8192 (2^13) of a level.
constexpr int kPointsPerLevel = 32;
constexpr int kShift = 13;
constexpr int kHalf = 1 << (kShift - 1);

// The level of each point along an axis. The points lie closer together towards black, where
// transfer curves bend most (a pure power curve's slope grows without bound there), and wider
// apart towards white, where conversions between encoded colours are nearly straight.
constexpr double pointLevel(int k) {
    const double along = double(k) / (kSide - 1);
    return 255.0 * along * along;
}

// Where an 8-bit value of one channel lies between the points: the offset of the point below
// it, and a key of how far on it is (in 1/256, the high half) and the channel's step (the low).
struct Position {
    int offset;
    int key;
};

std::array<Position, 256> positions(int step) {
    std::array<Position, 256> all{};
    int index = 0;
    for (int value = 0; value < 256; ++value) {
        while (index < kSide - 2 && pointLevel(index + 1) <= value) ++index;
        const double from = pointLevel(index), to = pointLevel(index + 1);
        const int fraction = int(std::lround((value - from) / (to - from) * 256));
        all[size_t(value)] = {index * step, fraction << 16 | step};
    }
    return all;
}

const std::array<Position, 256> kReds = positions(kRed);
const std::array<Position, 256> kGreens = positions(kGreen);
const std::array<Position, 256> kBlues = positions(kBlue);

}  // namespace

RgbTable::RgbTable(const Converter& convert) {
    constexpr int kCount = kSide * kSide * kSide;
    std::vector<std::uint16_t> in(size_t(kCount) * 3);
    size_t i = 0;
    for (int r = 0; r < kSide; ++r)
        for (int g = 0; g < kSide; ++g)
            for (int b = 0; b < kSide; ++b)
                for (int k : {r, g, b})
                    in[i++] = std::uint16_t(std::lround(pointLevel(k) / 255 * 65535));
    std::vector<float> out(in.size());
    convert(in.data(), out.data(), kCount);
    points_.assign(size_t(kCount) * 4, 0);
    for (size_t point = 0; point < size_t(kCount); ++point)
        for (size_t c = 0; c < 3; ++c) {
            // A broken conversion may give anything; keep it within what 16 bits hold.
            const float value = out[point * 3 + c];
            const float level = std::isfinite(value) ? std::clamp(value, -4.0f, 4.0f) : 0.0f;
            points_[point * 4 + 2 - c] = std::int16_t(std::lround(level * 255 * kPointsPerLevel));
        }
}

void RgbTable::apply(QRgb* pixels, int width) const {
#if defined(__SSE2__)
    applyWith<true>(pixels, width);
#else
    applyWith<false>(pixels, width);
#endif
}

void RgbTable::applyPortable(QRgb* pixels, int width) const { applyWith<false>(pixels, width); }

template <bool vector>
void RgbTable::applyWith(QRgb* pixels, int width) const {
    for (int x = 0; x < width; ++x) {
        const QRgb pixel = pixels[x];
        const Position r = kReds[size_t(qRed(pixel))];
        const Position g = kGreens[size_t(qGreen(pixel))];
        const Position b = kBlues[size_t(qBlue(pixel))];
        // The tetrahedron of the cell that holds the pixel: from the cell's lowest corner along
        // the channel that is furthest on, then the next, to the highest corner. The keys are
        // ordered by min and max, without branches: in a photo's grain the order changes from
        // pixel to pixel, and mispredicted branches cost more than the interpolation.
        const int high = std::max(r.key, std::max(g.key, b.key));
        const int low = std::min(r.key, std::min(g.key, b.key));
        const int mid = r.key ^ g.key ^ b.key ^ high ^ low;  // the keys differ in their steps
        const int first = high & 0xffff, second = first + (mid & 0xffff);
        const int large = high >> 16, middle = mid >> 16, small = low >> 16;
        // The corners' weights, summing to 256.
        const int w0 = 256 - large, w1 = large - middle, w2 = middle - small, w3 = small;
        const std::int16_t* corner = points_.data() + r.offset + g.offset + b.offset;
#if defined(__SSE2__)
        if constexpr (vector) {
            // Two corners' blue, green and red side by side, times their two weights, summed
            // in pairs by one instruction; the packs clamp to 0..255 on the way to bytes.
            auto load = [](const std::int16_t* point) {
                return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(point));
            };
            const __m128i nearPair = _mm_unpacklo_epi16(load(corner), load(corner + first));
            const __m128i farPair = _mm_unpacklo_epi16(load(corner + second), load(corner + kLast));
            const __m128i sum =
                _mm_add_epi32(_mm_madd_epi16(nearPair, _mm_set1_epi32(w1 << 16 | w0)),
                              _mm_madd_epi16(farPair, _mm_set1_epi32(w3 << 16 | w2)));
            const __m128i levels =
                _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(kHalf)), kShift);
            const __m128i words = _mm_packs_epi32(levels, levels);
            const auto bgr = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
            pixels[x] = bgr | (pixel & 0xff000000U);
            continue;
        }
#endif
        int levels[3];
        for (int c = 0; c < 3; ++c) {
            const int sum = w0 * corner[2 - c] + w1 * corner[first + 2 - c] +
                            w2 * corner[second + 2 - c] + w3 * corner[kLast + 2 - c];
            levels[c] = std::clamp((sum + kHalf) >> kShift, 0, 255);
        }
        pixels[x] = qRgba(levels[0], levels[1], levels[2], qAlpha(pixel));
    }
}

}  // namespace quorvane::pictures
