#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

namespace quorvane::pictures {

// The canvas at `out` (no larger than it), as the area average of its pixels.
QImage frameAtSize(const QImage& canvas, QSize out);
// The part `part` of the canvas (inside it) at `out` (no larger than the part), alike.
QImage frameAtSize(const QImage& canvas, QRect part, QSize out);

}  // namespace quorvane::pictures
