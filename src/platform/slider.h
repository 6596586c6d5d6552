#pragma once
// Slider control: a horizontal QSlider whose Click event comes when a person has set it: on
// the release of a mouse click or drag, and on a key that changed its value. Values set by the
// program raise nothing.

#include <QSlider>

namespace quorvane {

class SliderControl : public QSlider {
    Q_OBJECT
public:
    explicit SliderControl(QWidget* parent);

    qint32 Value() const { return value(); }

signals:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace quorvane
