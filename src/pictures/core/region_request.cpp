/*
 * Works out which picture pixels to decode and at what size to deliver them. A request is either
 * cut from a given region or derived from the visible area. Both bound the output by the region's
 * pixels unless the picture is scalable.
 */
#include "pictures/core/region_request.h"

#include <algorithm>
#include <cmath>

namespace quorvane::pictures {

namespace {

// A scalable picture's side is bounded by the longest side a picture may have.
constexpr int kLongestSide = 65535;

int scaled(int side, double scale, bool scalable) {
    const double pixels = std::round(side * scale);
    // Capped before the cast, since a double beyond int's range cannot be converted; 3 pixels at
    // 0.1 round to 0 and become 1.
    return std::clamp(int(std::min<double>(pixels, kLongestSide)), 1,
                      scalable ? kLongestSide : side);
}

}  // namespace

QSize RegionScale::outFor(QSize part) const {
    return QSize(scaled(part.width(), x, scalable), scaled(part.height(), y, scalable));
}

RegionRequest normalised(QSize picture, QRect region, QSize out, bool scalable) {
    const QRect whole(QPoint(), picture);
    region = region.isNull() ? whole : region.intersected(whole);
    if (region.isEmpty()) return {QRect(), QSize()};
    if (!out.isValid()) out = region.size();
    out = out.expandedTo(QSize(1, 1))
              .boundedTo(scalable ? QSize(kLongestSide, kLongestSide) : region.size());
    return {region, out};
}

// The region must not be empty, as normalised may return it, or this divides by zero.
RegionScale scaleOf(const RegionRequest& request) {
    return {double(request.out.width()) / request.region.width(),
            double(request.out.height()) / request.region.height(), false};
}

RegionRequest shownPart(QSize size, QSize shown, QSize visible, bool scalable) {
    if (!shown.isValid()) shown = size;
    shown = shown.expandedTo(QSize(1, 1));
    const RegionScale scale{double(shown.width()) / size.width(),
                            double(shown.height()) / size.height(), scalable};
    QRect region(QPoint(), size);
    // Rounded up so the visible area is covered: 100 pixels at scale 0.3 need 334, not 333.
    if (visible.isValid())
        region.setSize(size.boundedTo(QSize(int(std::ceil(visible.width() / scale.x)),
                                            int(std::ceil(visible.height() / scale.y))))
                           .expandedTo(QSize(1, 1)));
    return {region, scale.outFor(region.size())};
}

}  // namespace quorvane::pictures
