#pragma once
// Thin adapters where Qt's widgets behave otherwise than the controls the windows are designed
// for. Sizes are read and set in twips; a size set in twips snaps to whole logical pixels.

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "platform/picture.h"

namespace quorvane {

// Image control. With stretching off, a picture given to it sets its size to the picture's own;
// with stretching on it keeps its size and scales the picture smoothly to it. Pixels decoded
// for only a corner of the picture (Picture::region) are drawn in that corner. The pixels are kept
// in sRGB as given, and shown converted into the screen's profile (platform/monitor_profile.h),
// once for each pixels given and again when the profile changes.
class ImageControl : public QWidget {
    Q_OBJECT
public:
    explicit ImageControl(QWidget* parent);

    bool Stretch() const { return stretch_; }
    void setStretch(bool stretch) { stretch_ = stretch; }
    // Turns stretching on and shows `pixels`, a picture named `path`, stretched to the control;
    // null pixels leave it as it was.
    void showStretched(const QString& path, QImage pixels);

    const Picture& picture() const { return picture_; }
    void setPicture(Picture picture);
    // Shows other pixels for the same picture (an animation's next frame): same size and place.
    void showFrame(const QImage& pixels);
    // picture().pixels in the screen's colours, as painted.
    const QImage& screenPixels() const;

    void setSizeTwips(double width, double height);

    // The most of a picture shown in this control that a screen can show, in device pixels:
    // the largest screen's size. The control is never seen beyond it from its top-left corner.
    QSize visibleLimit() const;

signals:
    // setPicture was called.
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool stretch_ = false;
    Picture picture_;
    QImage scaled_;  // screenPixels() scaled to their place at the current size, made on paint
    mutable QImage screenPixels_;
    mutable int screenGeneration_ = -1;  // of the screen's profile screenPixels_ is for
};

// Picture box with a single-line border. With AutoSize on it sizes itself to its picture, and
// its outer size (what width and height report) includes the border on both sides.
class PictureBox : public QFrame {
    Q_OBJECT
public:
    static constexpr int kBorder = 1;  // logical pixels on each side

    explicit PictureBox(QWidget* parent);

    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool autoSize);

    const Picture& picture() const { return picture_; }
    void setPicture(Picture picture);

    // The outer size the box takes for a picture when AutoSize is on.
    static QSize outerSizeFor(QSize pictureSize) {
        return pictureSize + QSize(2 * kBorder, 2 * kBorder);
    }

private:
    void fitToPicture();
    bool autoSize_ = false;
    Picture picture_;
};

// Buttons: a caption button, and a graphical one painted in its background colour or showing
// a picture. The accessible name is what a person reads: the caption, else the tooltip.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption);
void setButtonColour(QPushButton* button, const QColor& colour);

// A label whose accessible name follows its text. Its text is plain: a file named
// "<b>x</b>.wav" shows exactly that.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text);

}  // namespace quorvane
