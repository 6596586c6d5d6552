#pragma once
// Why a window shows no picture ("Kein Bild: Notiz.jpg kann nicht angezeigt werden."), in the
// picture's place: centred in the picture's box, white on a translucent dark rounded box. A child
// label raised over the box and placed by hand, in no layout; mouse and wheel pass through it.
// It goes as soon as the image control is given a picture.

#include <QLabel>
#include <functional>

#include "platform/controls.h"

namespace quorvane {

class PictureNotice : public QLabel {
    Q_OBJECT
public:
    // box: the picture's box now, in parent's coordinates; asked when the notice shows and when
    // the parent is resized.
    PictureNotice(QWidget* parent, ImageControl& image, std::function<QRect()> box);

    // Shows text until image gets a picture; call after clearing image.
    void showNotice(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    std::function<QRect()> box_;
};

}  // namespace quorvane
