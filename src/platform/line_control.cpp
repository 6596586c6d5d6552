/*
 * Converts twip end points once, in the constructor, into a widget box and a line relative to it.
 * Painting then only strokes that stored line, so later changes must keep both in step.
 */
#include "platform/line_control.h"

#include <QPainter>

#include "platform/twips.h"

namespace quorvane {

LineControl::LineControl(QWidget* parent, const char* name, int x1, int y1, int x2, int y2,
                         const QColor& colour, int widthPixels)
    : QWidget(parent), colour_(colour), width_(widthPixels) {
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    const QPoint from(twipsToPixels(x1), twipsToPixels(y1));
    const QPoint to(twipsToPixels(x2), twipsToPixels(y2));
    // The extra width makes room for the pen: (10, 20) to (50, 20) at width 2 gives edges 10, 20,
    // 52 and 22.
    const QRect box = QRect(from, to).normalized().adjusted(0, 0, width_, width_);
    setGeometry(box);
    line_ = QLine(from - box.topLeft(), to - box.topLeft());
}

void LineControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour_, width_, Qt::SolidLine, Qt::SquareCap));
    // Shifted half a width right and down, the square pen covers exactly the pixels it owns.
    const QPointF shift(width_ / 2.0, width_ / 2.0);
    painter.drawLine(QPointF(line_.p1()) + shift, QPointF(line_.p2()) + shift);
}

}  // namespace quorvane
