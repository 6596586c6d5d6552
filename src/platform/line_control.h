#pragma once
// Line control: a straight line from (x1, y1) to (x2, y2) in twips, in a colour and a width in
// pixels. The line covers the pixels from its coordinates right and down by its width, so two
// lines at one height with widths 2 and 1 give an etched groove. It takes no mouse input.

#include <QColor>
#include <QWidget>

namespace quorvane {

class LineControl : public QWidget {
    Q_OBJECT
public:
    LineControl(QWidget* parent, const char* name, int x1, int y1, int x2, int y2,
                const QColor& colour, int widthPixels);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLine line_;  // in logical pixels, relative to this widget
    QColor colour_;
    int width_;
};

}  // namespace quorvane
