#pragma once
// A histogram drawn as four curves (red, green, blue, luminance) on a dark, translucent box, each
// channel scaled to its own highest count. The properties window shows it under its rows; the
// full view over its picture.

#include <QWidget>

#include "properties/histogram.h"

namespace quorvane::properties {

class HistogramView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 256 + 2 * 6;
    static constexpr int kHeight = 100;

    explicit HistogramView(QWidget* parent);
    // Shows the histogram of `image` (the shown pixels).
    void showPixels(const QImage& image);
    const Histogram& histogram() const { return histogram_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Histogram histogram_;
};

}  // namespace quorvane::properties
