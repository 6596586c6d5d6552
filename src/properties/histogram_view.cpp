#include "properties/histogram_view.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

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
    painter.fillRect(rect(), QColor(0, 0, 0, 190));
    const QRectF plot = QRectF(rect()).adjusted(6, 6, -6, -6);
    const QColor colours[4] = {QColor(255, 60, 60), QColor(60, 220, 60), QColor(80, 120, 255),
                               QColor(235, 235, 235)};
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    for (int channel = 0; channel < 4; ++channel) {
        const auto& counts = histogram_.counts[channel];
        const std::uint32_t most = *std::max_element(counts.begin(), counts.end());
        if (most == 0) continue;
        QPainterPath area(plot.bottomLeft());
        for (int value = 0; value < 256; ++value) {
            const double x = plot.left() + value * plot.width() / 255.0;
            area.lineTo(x, plot.bottom() - plot.height() * counts[value] / most);
        }
        area.lineTo(plot.bottomRight());
        area.closeSubpath();
        QColor fill = colours[channel];
        fill.setAlpha(channel == Histogram::Luminance ? 90 : 150);
        painter.fillPath(area, fill);
    }
}

}  // namespace quorvane::properties
