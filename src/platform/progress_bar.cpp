/*
 * Keeps its own minimum, maximum and value, and copies them to the Qt bar after each change.
 * Setters check before they assign, so a refused call changes nothing.
 */
#include "platform/progress_bar.h"

#include <algorithm>

#include "platform/errors.h"

namespace quorvane {

ProgressBarControl::ProgressBarControl(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    display();
}

void ProgressBarControl::setMin(qint32 min) {
    // Order matters when moving the range: from 0..100 to 200..300 the maximum must be set first.
    if (min > max_) quorvane::raise(err::kInvalidPropertyValue, "Invalid property value");
    min_ = min;
    // With value 10, a new minimum of 30 lifts the value to 30.
    value_ = std::max(value_, min_);
    display();
}

void ProgressBarControl::setMax(qint32 max) {
    if (max < min_) quorvane::raise(err::kInvalidPropertyValue, "Invalid property value");
    max_ = max;
    value_ = std::min(value_, max_);
    display();
}

void ProgressBarControl::setValue(qint32 value) {
    if (value < min_ || value > max_)
        quorvane::raise(err::kInvalidPropertyValue, "Invalid property value");
    value_ = value;
    display();
}

void ProgressBarControl::display() {
    // Qt draws a busy animation for an empty range: an empty range is drawn as 0 of 1.
    if (max_ > min_) {
        QProgressBar::setRange(min_, max_);
        QProgressBar::setValue(value_);
    } else {
        QProgressBar::setRange(0, 1);
        QProgressBar::setValue(0);
    }
}

}  // namespace quorvane
