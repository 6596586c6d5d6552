#pragma once
// What the backend tests share: pictures to encode, decoding bytes through a backend, and the
// measures of a downscaled picture (flatness, distance from an exact area average).

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <functional>

#include "pictures/core/backend.h"
#include "support/test_pictures.h"
#include "support/vb_errors.h"

namespace quorvane::pictures::testing {

using quorvane::testing::errorOf;

// One-pixel black and white squares.
QImage checkerboard(QSize size);

// Smooth areas, edges and grain, like a photo.
QImage photoLike(QSize size);

// The size of a picture fitted into a box, keeping its shape.
QSize fitted(QSize picture, QSize box);

Header headerOf(const Backend& backend, const QByteArray& bytes);

// Decodes `clip` (null: the whole picture) of the file into `out` pixels (invalid: the clip's
// own size), reading the header first as the loader does.
QImage decodeBytes(const Backend& backend, const QByteArray& bytes, QSize out = {},
                   QRect clip = {});

// The largest distance of any channel of any pixel from that channel's mean over the picture.
double spreadFromMean(const QImage& image);

// The root mean square difference, over every channel of every pixel, between `scaled` and the
// exact floating-point area average of `full` (premultiplied) at scaled's size.
double rmsFromAreaAverage(const QImage& scaled, const QImage& full);

using quorvane::testing::maxDifference;

// The image as premultiplied ARGB, for exact comparisons.
QImage premultiplied(const QImage& image);

}  // namespace quorvane::pictures::testing
