#pragma once
// What one decode asks for: a rectangle of the upright picture and the device pixels to deliver
// it at. The fit, the wide picture's visible top-left part, a zoomed view and a tile are all
// such a request.

#include <QRect>
#include <QSize>

namespace quorvane::pictures {

struct RegionRequest {
    QRect region;  // in upright picture pixels
    QSize out;     // device pixels, never more than region has unless the picture is scalable
};

// The scale of a request, and the pixels any part of the picture gets at it: its size times
// the scale, at least one pixel, never more pixels than the part has (above 100 % the part is
// delivered at 100 % and the caller enlarges it), except for a scalable picture, which is drawn
// at any scale.
struct RegionScale {
    double x = 1, y = 1;
    bool scalable = false;
    QSize outFor(QSize part) const;
};

// The request made whole: a null region is the whole picture, a region reaching out of the
// picture is cut to it, and an invalid `out` is the region's own size; `out` is bounded by the
// region's size unless the picture is scalable. The region is empty when it lies outside the
// picture.
RegionRequest normalised(QSize picture, QRect region, QSize out, bool scalable = false);

// The scale of a normalised request.
RegionScale scaleOf(const RegionRequest& request);

// The request for showing a picture of `size` at `shown` device pixels (invalid: its own size)
// when no more than `visible` device pixels (invalid: all) of it can be seen, from its top-left
// corner.
RegionRequest shownPart(QSize size, QSize shown, QSize visible, bool scalable = false);

}  // namespace quorvane::pictures
