/*
 * ImageControl paints its picture through two caches: screenPixels_, the pixels as
 * monitor_profile::forScreen returns them, and scaled_, those pixels at the size they take on the
 * screen. New pixels drop both, and the next paint fills them again. PictureBox is a frame that
 * can take its size from its picture, and the functions at the end build and colour buttons and
 * labels.
 */
#include "platform/controls.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>

#include "platform/errors.h"
#include "platform/monitor_profile.h"
#include "platform/twips.h"

namespace quorvane {

ImageControl::ImageControl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    connect(&monitor_profile::watcher(), &monitor_profile::Watcher::changed, this, [this] {
        // paintEvent() compares only sizes and would go on drawing the old copy. screenPixels()
        // checks the generation itself, so its cache needs no reset here.
        scaled_ = {};
        update();
    });
}

void ImageControl::setPicture(Picture picture) {
    picture_ = std::move(picture);
    scaled_ = {};
    screenPixels_ = {};
    screenGeneration_ = -1;
    if (!stretch_ && !picture_.isEmpty()) resize(picture_.size);
    update();
    emit pictureChanged();
}

void ImageControl::showStretched(const QString& path, QImage pixels) {
    // Stretching is set first, so that setPicture() leaves the control's size alone. It stays set
    // even when null pixels leave the old picture in place.
    setStretch(true);
    if (pixels.isNull()) return;
    const QSize size = pixels.size();
    setPicture(Picture{path, size, std::move(pixels), {}});
}

void ImageControl::showFrame(const QImage& pixels) {
    // The picture's size and region stay as they were, so a frame must show that same region; it
    // may have fewer pixels, as painting scales it.
    picture_.pixels = pixels;
    scaled_ = {};
    screenPixels_ = {};
    screenGeneration_ = -1;
    update();
}

const QImage& ImageControl::screenPixels() const {
    const int generation = monitor_profile::generation();
    if (screenGeneration_ != generation) {
        screenPixels_ = monitor_profile::forScreen(picture_.pixels);
        screenGeneration_ = generation;
    }
    return screenPixels_;
}

void ImageControl::setSizeTwips(double width, double height) {
    resize(twipsToPixels(width), twipsToPixels(height));
}

QSize ImageControl::visibleLimit() const {
    QSize largest;
    // Width and height grow separately: screens of 1920x1200 and 2560x1080 give 2560x1200, which
    // is no single screen's size.
    for (const QScreen* screen : QGuiApplication::screens())
        largest = largest.expandedTo(screen->geometry().size());
    return (QSizeF(largest) * devicePixelRatioF()).toSize();
}

void ImageControl::paintEvent(QPaintEvent*) {
    if (picture_.pixels.isNull() || picture_.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    // The whole picture in device pixels: the control's size when stretched, else its own.
    // Unstretched pictures show at their own size from the top-left corner.
    const QSizeF whole = QSizeF(stretch_ ? size() : picture_.size) * ratio;
    // A 4000x3000 picture stretched to 800x600 at ratio 2 gives a factor of 0.4, so a region of
    // 2000x1000 at (1000, 500) lands as 800x400 at (400, 200).
    const double sx = whole.width() / picture_.size.width();
    const double sy = whole.height() / picture_.size.height();
    const QRect region = picture_.shownRegion();
    const QRect target(qRound(region.x() * sx), qRound(region.y() * sy),
                       qRound(region.width() * sx), qRound(region.height() * sy));
    if (target.isEmpty()) return;
    // Size is the only key of this cache, so whatever changes the pixels has to clear scaled_.
    if (scaled_.size() != target.size()) {
        const QImage& pixels = screenPixels();
        scaled_ =
            pixels.size() == target.size()
                ? pixels
                : pixels.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled_.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    // The painter counts in logical pixels, the target in device pixels: 400 at ratio 2 is drawn
    // at 200.
    painter.drawImage(QPointF(target.topLeft()) / ratio, scaled_);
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
    // The '&' only marks the shortcut letter: "&Open" is announced as "Open".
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
    auto* label = new QLabel(parent);
    // Labels show paths and captions that come from outside: never read them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(name);
    return label;
}

}  // namespace quorvane
