#pragma once
// The histogram over a picture window's picture: H shows it and hides it again. It follows the
// image control's picture, from the pixels shown, and lies where `place` puts a box of its size.

#include <QPointer>
#include <functional>

#include "platform/controls.h"
#include "properties/histogram_view.h"

namespace quorvane::properties {

class HistogramOverlay : public HistogramView {
    Q_OBJECT
public:
    HistogramOverlay(QWidget* parent, ImageControl& image, std::function<QRect(QSize)> place);
    void toggle();

private:
    void follow();

    QPointer<ImageControl> image_;
    std::function<QRect(QSize)> place_;
};

}  // namespace quorvane::properties
