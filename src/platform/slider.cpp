/*
 * Lets QSlider handle the event first and emits Click afterwards, so receivers read the new value.
 */
#include "platform/slider.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace quorvane {

SliderControl::SliderControl(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void SliderControl::mouseReleaseEvent(QMouseEvent* event) {
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) emit Click();
}

void SliderControl::keyPressEvent(QKeyEvent* event) {
    // Kept for comparison: a key pressed at the range's end changes nothing and emits nothing.
    const int before = value();
    QSlider::keyPressEvent(event);
    if (value() != before) emit Click();
}

}  // namespace quorvane
