/*
 * Stateless size arithmetic for the overview's grid, from thumbnail side to cell, column count and
 * decode size.
 */
#include "overview/grid_layout.h"

#include <algorithm>
#include <cmath>

namespace quorvane::grid_layout {

namespace {
constexpr int kMargin = 8;  // around the thumbnail's square, and between it and the name
}

int steppedSide(int side, int notches) {
    return std::clamp(side + notches * kSideStep, kMinSide, kMaxSide);
}

QSize cellSize(int side, int lineHeight) {
    // Side 160 with line height 16 gives 176 x 196.
    return {side + 2 * kMargin, side + 2 * kMargin + lineHeight + kMargin / 2};
}

// A cell width of zero or less skips the division.
int columns(int width, int cellWidth) { return std::max(1, cellWidth > 0 ? width / cellWidth : 1); }

QSize thumbnailSize(QSize pictureSize, int side, qreal devicePixelRatio) {
    if (pictureSize.isEmpty()) return {};
    const qreal box = side * devicePixelRatio;
    // For 4000 x 3000 in a box of 160 the scale is 0.04, giving 160 x 120.
    const qreal scale = std::min({1.0, box / pictureSize.width(), box / pictureSize.height()});
    // Without the floor, a 5000 x 10 strip would round to height 0.
    return {std::max(1, int(std::lround(pictureSize.width() * scale))),
            std::max(1, int(std::lround(pictureSize.height() * scale)))};
}

}  // namespace quorvane::grid_layout
