#pragma once
// Pictures made for tests: an asymmetric scene (so a mirrored or turned picture shows), written
// in any format Qt writes, and a measure of how far two images differ.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace quorvane::testing {

// Gradients, a few shapes and a letter; no two corners alike.
QImage makeTestImage(QSize size);

// Writes image to path in format ("jpg", "png", "webp", "tiff", "bmp"); false on failure.
bool writePicture(const QString& path, const QImage& image, const char* format, int quality = 90,
                  bool progressive = false);

bool writeBytes(const QString& path, const QByteArray& bytes);

// Mean absolute difference of the colour channels, 0..255; 255 if the sizes differ.
double meanDifference(const QImage& a, const QImage& b);

// The reference for a picture shown at a size: the whole file decoded upright, cut to region
// (empty: all of it) and scaled smoothly to size.
QImage referencePixels(const QString& path, QSize size, QRect region = {});

}  // namespace quorvane::testing
