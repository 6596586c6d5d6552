// The canvas of an animation leaves at the size it is shown through the one downscaler.

#include "pictures/animation/animation_frames.h"

#include "pictures/core/area_scaler.h"

namespace quorvane::pictures {

QImage frameAtSize(const QImage& canvas, QSize out) {
    if (out == canvas.size()) return canvas.copy();
    AreaScaler scaler(canvas.size(), out);
    for (int y = 0; y < canvas.height(); ++y)
        scaler.addRow(reinterpret_cast<const QRgb*>(canvas.constScanLine(y)));
    return scaler.take();
}

QImage frameAtSize(const QImage& canvas, QRect part, QSize out) {
    if (part == canvas.rect()) return frameAtSize(canvas, out);
    if (out == part.size()) return canvas.copy(part);
    AreaScaler scaler(part.size(), out);
    for (int y = part.top(); y <= part.bottom(); ++y)
        scaler.addRow(reinterpret_cast<const QRgb*>(canvas.constScanLine(y)) + part.x());
    return scaler.take();
}

}  // namespace quorvane::pictures
