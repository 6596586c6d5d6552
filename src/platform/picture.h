#pragma once
// A picture as the image controls show it: its path, its upright size, and the pixels decoded
// for showing it, possibly for only a part of it.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace quorvane {

struct Picture {
    QString path;
    QSize size;     // in picture pixels, upright; empty for the empty picture
    QImage pixels;  // decoded pixels, possibly fewer than size; null until decoded
    QRect region;   // the part of the picture that pixels show, in picture pixels; empty means
                    // the whole picture (decode() leaves out what no screen can show)
    int turns = 0;  // quarter turns clockwise it is shown turned by (0 to 3), for viewing only
    bool scalable = false;  // a vector picture, drawn anew at any scale (above 100 % as well)

    bool isEmpty() const { return size.isEmpty(); }
    QRect shownRegion() const { return region.isEmpty() ? QRect(QPoint(), size) : region; }
};

}  // namespace quorvane
