/*
 * Lays a histogram over a picture and refreshes it on picture changes only while visible; toggle()
 * catches up before showing.
 */
#include "properties/histogram_overlay.h"

namespace quorvane::properties {

HistogramOverlay::HistogramOverlay(QWidget* parent, ImageControl& image,
                                   std::function<QRect(QSize)> place)
    : HistogramView(parent), image_(&image), place_(std::move(place)) {
    hide();
    connect(&image, &ImageControl::pictureChanged, this, [this] {
        if (isVisible()) follow();
    });
}

void HistogramOverlay::toggle() {
    if (isVisible()) return hide();
    follow();
    show();
}

void HistogramOverlay::follow() {
    // The pointer turns null when the image control is destroyed first.
    if (!image_) return;
    showPixels(image_->picture().pixels);
    setGeometry(place_(size()));
    raise();
}

}  // namespace quorvane::properties
