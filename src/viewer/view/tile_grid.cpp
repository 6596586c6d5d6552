#include "viewer/view/tile_grid.h"

#include <algorithm>
#include <cmath>

namespace quorvane::tile_grid {

namespace {
// Picture pixels of a tile.
qint64 span(int level) { return level >= 0 ? qint64(kTileSize) << level : kTileSize >> -level; }
}  // namespace

int levelFor(double deviceScale, bool scalable) {
    if (scalable && deviceScale > 1) {
        // Rounded up, so the level's scale is not below deviceScale.
        const int level = -int(std::ceil(std::log2(deviceScale) - 1e-9));
        return std::clamp(level, kMinLevel, 0);
    }
    if (!(deviceScale < 1)) return 0;
    if (deviceScale <= 0) return kMaxLevel;
    // Rounded down, so the level's scale is not below deviceScale; a hair of tolerance keeps an
    // exact power of two at its own level.
    const int level = int(std::floor(-std::log2(deviceScale) + 1e-9));
    return std::clamp(level, 0, kMaxLevel);
}

double levelScale(int level) { return std::ldexp(1.0, -level); }

QRect tilesCovering(QRectF part, QSize picture, int level) {
    const QRectF inside = part & QRectF(QPointF(), QSizeF(picture));
    if (inside.isEmpty()) return {};
    const double s = double(span(level));
    const int left = int(std::floor(inside.left() / s));
    const int top = int(std::floor(inside.top() / s));
    const int right = int(std::ceil(inside.right() / s)) - 1;
    const int bottom = int(std::ceil(inside.bottom() / s)) - 1;
    return QRect(QPoint(left, top), QPoint(std::max(left, right), std::max(top, bottom)));
}

QRect tileRect(QPoint tile, QSize picture, int level) {
    const qint64 s = span(level);
    const QRect whole(QPoint(), picture);
    return QRect(int(tile.x() * s), int(tile.y() * s), int(s), int(s)) & whole;
}

QSize decodedSize(QRect pictureRect, int level) {
    const double scale = levelScale(level);
    return {std::max(1, int(std::ceil(pictureRect.width() * scale))),
            std::max(1, int(std::ceil(pictureRect.height() * scale)))};
}

}  // namespace quorvane::tile_grid
