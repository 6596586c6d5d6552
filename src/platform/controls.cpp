#include "platform/controls.h"

#include <QPainter>
#include <QPalette>

#include "platform/twips.h"

namespace quorvane {

ImageControl::ImageControl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
}

void ImageControl::setPicture(Picture picture) {
    picture_ = std::move(picture);
    scaled_ = {};
    if (!stretch_ && !picture_.isEmpty()) resize(picture_.size);
    update();
}

void ImageControl::setSizeTwips(double width, double height) {
    resize(twipsToPixels(width), twipsToPixels(height));
}

void ImageControl::paintEvent(QPaintEvent*) {
    if (picture_.pixels.isNull()) return;
    const qreal ratio = devicePixelRatioF();
    const QSize device = (QSizeF(size()) * ratio).toSize();
    if (scaled_.size() != device) {
        // Unstretched pictures show at their own size from the top-left corner.
        QSize target = stretch_ ? device : (QSizeF(picture_.size) * ratio).toSize();
        scaled_ =
            picture_.pixels.size() == target
                ? picture_.pixels
                : picture_.pixels.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled_.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), scaled_);
}

PictureBox::PictureBox(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(kBorder);
}

void PictureBox::setAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    fitToPicture();
}

void PictureBox::setPicture(Picture picture) {
    picture_ = std::move(picture);
    fitToPicture();
}

void PictureBox::fitToPicture() {
    // The empty picture has no size to take: the box keeps the size it has.
    if (autoSize_ && !picture_.isEmpty()) resize(outerSizeFor(picture_.size));
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(QString(caption).remove('&'));
    return button;
}

void setButtonColour(QPushButton* button, const QColor& colour) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colour);
    palette.setColor(QPalette::ButtonText, Qt::black);
    button->setPalette(palette);
    button->setAutoFillBackground(true);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

}  // namespace quorvane
