/*
 * Maps sizes, rectangles and pixels between an upright picture and the same picture turned by
 * quarters. Each function first reduces the count to 0..3, and turnPicture applies the others to a
 * whole picture.
 */
#include "viewer/view/turning.h"

#include <QTransform>

namespace quorvane::turning {

// The remainder of a negative count is negative in C++, hence the added 4: -1 gives -1, then 3.
int normalised(int turns) { return (turns % 4 + 4) % 4; }

QSize turnedSize(QSize upright, int turns) {
    return normalised(turns) % 2 ? upright.transposed() : upright;
}

QRect toTurned(QRect r, QSize upright, int turns) {
    const int w = upright.width(), h = upright.height();
    switch (normalised(turns)) {
        case 1:  // clockwise: the left edge becomes the top
            return {h - r.y() - r.height(), r.x(), r.height(), r.width()};
        case 2:
            return {w - r.x() - r.width(), h - r.y() - r.height(), r.width(), r.height()};
        case 3:
            return {r.y(), w - r.x() - r.width(), r.height(), r.width()};
        default:
            return r;
    }
}

// With 40 x 30 upright and one turn, (25, 0, 5, 10) goes through case 3 with size 30 x 40 and
// becomes (0, 0, 10, 5).
QRect toUpright(QRect turnedRect, QSize upright, int turns) {
    // Turning back is turning on to a full turn, from the turned picture's size.
    return toTurned(turnedRect, turnedSize(upright, turns), 4 - normalised(turns));
}

QImage turnImage(const QImage& image, int turns) {
    if (normalised(turns) == 0 || image.isNull()) return image;
    return image.transformed(QTransform().rotate(90.0 * normalised(turns)));
}

Picture turnPicture(Picture picture, int turns) {
    if (normalised(turns) == 0) return picture;
    // Needs the size from before the turn, so it comes ahead of the size's own change.
    if (!picture.region.isEmpty()) picture.region = toTurned(picture.region, picture.size, turns);
    picture.pixels = turnImage(picture.pixels, turns);
    picture.size = turnedSize(picture.size, turns);
    picture.turns = normalised(picture.turns + turns);
    return picture;
}

}  // namespace quorvane::turning
