#pragma once
// Quarter turns of a shown picture, for viewing only: the pixels and the rectangles of a picture
// turned clockwise `turns` times (0..3; negative or larger counts wrap), and back.

#include <QImage>
#include <QRect>
#include <QSize>

#include "platform/picture.h"

namespace quorvane::turning {

int normalised(int turns);
QSize turnedSize(QSize upright, int turns);

// A rectangle of the upright picture (of size `upright`) in the turned picture, and back.
QRect toTurned(QRect uprightRect, QSize upright, int turns);
QRect toUpright(QRect turnedRect, QSize upright, int turns);

QImage turnImage(const QImage& image, int turns);

// The picture as shown turned: its size, pixels and region turned alike.
Picture turnPicture(Picture picture, int turns);

}  // namespace quorvane::turning
