/*
 * Keeps the counts of the last image passed to showPixels() and paints them on each paint event,
 * so repainting never needs the image again.
 */
#include "properties/histogram_view.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quorvane::properties {

HistogramView::HistogramView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Histogram"));
    setAccessibleName(QStringLiteral("Histogramm"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kWidth, kHeight);
}

void HistogramView::showPixels(const QImage& image) {
    histogram_ = histogramOf(image);
    update();
}

void HistogramView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    // One column of pixels a value, from the bottom up, the channels added where they meet.
    const QRect plot = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QColor colours[4] = {QColor(255, 60, 60, 150), QColor(60, 220, 60, 150),
                               QColor(80, 120, 255, 150), QColor(235, 235, 235, 90)};
    // Overlapping columns add up to brighter, mixed colours instead of covering each other.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    for (int channel = 0; channel < 4; ++channel) {
        const auto& counts = histogram_.counts[channel];
        const std::uint32_t most = *std::max_element(counts.begin(), counts.end());
        // An empty channel has no peak to divide by.
        if (most == 0) continue;
        for (int value = 0; value < 256; ++value) {
            // The peak fills the plot's 88 rows and half its count 44; below 1/176 of it a value
            // rounds to nothing.
            const int height = int(std::lround(double(plot.height()) * counts[value] / most));
            if (height > 0)
                painter.fillRect(plot.left() + value, plot.bottom() + 1 - height, 1, height,
                                 colours[channel]);
        }
    }
}

}  // namespace quorvane::properties
