#pragma once
// A histogram drawn as four channels (red, green, blue, luminance) of one pixel column a value,
// on a dark box kPadding inside its edges, each channel scaled to its own highest count. The
// properties window shows it under its rows; the full view over its picture.

#include <QWidget>

#include "properties/histogram.h"

namespace quorvane::properties {

class HistogramView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 6;
    static constexpr int kWidth = 256 + 2 * kPadding;
    static constexpr int kHeight = 100;
    static inline const QColor kBackground{0, 16, 80};  // far from any grey of text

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
