#include "pictures/rgb_table.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvane::pictures {

namespace {

constexpr int kSide = RgbTable::kSide;
// Steps from one point to the next along red, green and blue.
constexpr int kRed = kSide * kSide * 3;
constexpr int kGreen = kSide * 3;
constexpr int kBlue = 3;

// The level of each point along an axis. The points lie closer together towards black, where
// transfer curves bend most (a pure power curve's slope grows without bound there), and wider
// apart towards white, where conversions between encoded colours are nearly straight.
constexpr double pointLevel(int k) {
    const double along = double(k) / (kSide - 1);
    return 255.0 * along * along;
}

// Where an 8-bit value lies between the points: the point below it, and how far on in 1/256.
struct Position {
    int index;
    int fraction;
};

std::array<Position, 256> positions() {
    std::array<Position, 256> all{};
    int index = 0;
    for (int value = 0; value < 256; ++value) {
        while (index < kSide - 2 && pointLevel(index + 1) <= value) ++index;
        const double from = pointLevel(index), to = pointLevel(index + 1);
        all[size_t(value)] = {index, int(std::lround((value - from) / (to - from) * 256))};
    }
    return all;
}

const std::array<Position, 256> kPositions = positions();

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
    points_.resize(out.size());
    for (size_t k = 0; k < out.size(); ++k) {
        // A broken conversion may give anything; keep it bounded so sums cannot overflow.
        const float level = std::isfinite(out[k]) ? std::clamp(out[k], -4.0f, 4.0f) : 0.0f;
        points_[k] = std::int32_t(std::lround(level * 255 * 256));
    }
}

void RgbTable::apply(QRgb* pixels, int width) const {
    for (int x = 0; x < width; ++x) {
        const QRgb pixel = pixels[x];
        const Position r = kPositions[size_t(qRed(pixel))];
        const Position g = kPositions[size_t(qGreen(pixel))];
        const Position b = kPositions[size_t(qBlue(pixel))];
        // The tetrahedron of the cell that holds the pixel: from the cell's lowest corner along
        // the channel that is furthest on, then the next, to the highest corner. Each channel's
        // fraction and step go into one key, and the keys are ordered by min and max, without
        // branches: in a photo's grain the order changes from pixel to pixel, and mispredicted
        // branches cost more than the interpolation.
        const int keyR = r.fraction << 16 | kRed, keyG = g.fraction << 16 | kGreen;
        const int keyB = b.fraction << 16 | kBlue;
        const int high = std::max(keyR, std::max(keyG, keyB));
        const int low = std::min(keyR, std::min(keyG, keyB));
        const int mid = keyR ^ keyG ^ keyB ^ high ^ low;  // the keys differ in their steps
        const int first = high & 0xffff, second = first + (mid & 0xffff);
        const int large = high >> 16, middle = mid >> 16, small = low >> 16;
        const std::int32_t* corner =
            points_.data() + r.index * kRed + g.index * kGreen + b.index * kBlue;
        constexpr int kLast = kRed + kGreen + kBlue;
        int levels[3];
        for (int c = 0; c < 3; ++c) {
            // Weights sum to 256 and points are in 1/256 of a level: the sum is in 1/65536,
            // and bounded points keep it within an int.
            const int sum = (256 - large) * corner[c] + (large - middle) * corner[first + c] +
                            (middle - small) * corner[second + c] + small * corner[kLast + c];
            levels[c] = std::clamp((sum + 32768) >> 16, 0, 255);
        }
        pixels[x] = qRgba(levels[0], levels[1], levels[2], qAlpha(pixel));
    }
}

}  // namespace quorvane::pictures
