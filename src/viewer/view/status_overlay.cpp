/*
 * Draws a short text in a corner of the picture, holds it and fades it out. showText places the
 * box and starts a single-shot timer; its timeout starts an animation that lowers the opacity, and
 * the animation's end hides the widget. A filter on the parent can also show a text after a
 * resize.
 */
#include "viewer/view/status_overlay.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <utility>

#include "viewer/view/status_text.h"

namespace quorvane {

namespace {
constexpr int kPadX = 8;
constexpr int kPadY = 4;
constexpr qreal kCornerRadius = 5;
const QColor kBox(0, 0, 0, 160);
}  // namespace

StatusOverlay::StatusOverlay(QWidget* parent, std::function<QRect()> area)
    : QWidget(parent), area_(std::move(area)) {
    setObjectName(QStringLiteral("StatusOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    hold_.setSingleShot(true);
    hold_.setInterval(kShownMs);
    connect(&hold_, &QTimer::timeout, this, [this] { fade_.start(); });
    fade_.setDuration(kFadeMs);
    fade_.setStartValue(1.0);
    fade_.setEndValue(0.0);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toDouble();
        update();
    });
    connect(&fade_, &QVariantAnimation::finished, this, &QWidget::hide);
}

// A text 100 pixels wide in a font 16 high gives a box of 116 x 24.
QSize StatusOverlay::boxSize() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text_) + 2 * kPadX, metrics.height() + 2 * kPadY};
}

void StatusOverlay::showText(const QString& text) {
    text_ = text;
    // A fade stopped before its end does not emit finished, so the new text is not hidden by the
    // old fade.
    fade_.stop();
    opacity_ = 1;
    const QPoint cursor = parentWidget()->mapFromGlobal(QCursor::pos());
    setGeometry(status_text::farCorner(area_(), boxSize(), cursor, kMargin));
    show();
    raise();
    update();
    // Starting a running timer begins its interval again, so each text gets the full time.
    hold_.start();
}

// Installing the same filter again leaves it installed once, so a second call just replaces the
// text's source.
void StatusOverlay::showOnResize(std::function<QString()> text) {
    onResize_ = std::move(text);
    parentWidget()->installEventFilter(this);
}

bool StatusOverlay::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::Resize || !onResize_ || !parentWidget()->isVisible()) return false;
    const auto* resize = static_cast<QResizeEvent*>(event);
    // An invalid old size means there was no earlier size to change from.
    if (!resize->oldSize().isValid() || resize->oldSize() == resize->size()) return false;
    // After the parent has placed its picture anew.
    QTimer::singleShot(0, this, [this] {
        if (const QString text = onResize_(); !text.isEmpty()) showText(text);
    });
    return false;
}

void StatusOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before both drawing steps, so box and text fade together.
    painter.setOpacity(opacity_);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(box, kBox);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace quorvane
