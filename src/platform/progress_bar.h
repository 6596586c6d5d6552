#pragma once
// Progress bar control: a whole-number value between a minimum and a maximum. It never holds a
// value outside its range: setting one fails (380) and leaves the value as it was. A maximum
// equal to the minimum (0 for an empty slideshow) is accepted and shown as an empty bar, not
// as Qt's busy animation; lowering the maximum below the value lowers the value with it.
// Use it through this type: Min, Max and Value hide QProgressBar's own range and value.

#include <QProgressBar>

namespace quorvane {

class ProgressBarControl : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBarControl(QWidget* parent);

    qint32 Min() const { return min_; }
    qint32 Max() const { return max_; }
    qint32 Value() const { return value_; }
    void setMin(qint32 min);
    void setMax(qint32 max);
    void setValue(qint32 value);

private:
    void display();
    qint32 min_ = 0;
    qint32 max_ = 100;
    qint32 value_ = 0;
};

}  // namespace quorvane
