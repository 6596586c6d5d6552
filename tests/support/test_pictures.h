#pragma once
// Pictures made for tests: an asymmetric scene (so a mirrored or turned picture shows), written
// in any format Qt writes, and a measure of how far two images differ.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

namespace quorvane::testing {

// Gradients, a few shapes and a letter; no two corners alike.
QImage makeTestImage(QSize size);

// Writes image to path in format ("jpg", "png", "webp", "tiff", "bmp"); false on failure.
bool writePicture(const QString& path, const QImage& image, const char* format, int quality = 90,
                  bool progressive = false);

bool writeBytes(const QString& path, const QByteArray& bytes);

// value as `size` bytes, the most significant first, as PNG and other formats store numbers.
QByteArray bigEndian(quint32 value, int size = 4);
// A PNG chunk: its length, type, data and checksum.
QByteArray pngChunk(const char* type, const QByteArray& data);

// The whole file at path; empty when it cannot be read.
QByteArray fileBytes(const QString& path);

// Writes upright as a JPEG stored the way a camera turned by EXIF orientation 1..8 stores it:
// the pixels turned or mirrored back, and an EXIF block whose Orientation tag says how to show
// them. 0 (or any other number) writes the tag as given over the upright pixels.
bool writeExifJpeg(const QString& path, const QImage& upright, int orientation);

// The pixels a file with that EXIF orientation stores for the upright picture.
QImage storedForOrientation(const QImage& upright, int orientation);

// A GIF: a logical screen and frames, each a rectangle filled with one colour of a four-colour
// palette (0 black, 1 white, 2 red, 3 blue). More than one frame makes an endless animation
// with 1/10 s per frame.
struct GifFrame {
    QRect rect;
    int colour;
};
QByteArray gifBytes(QSize screen, const QList<GifFrame>& frames);

// Mean absolute difference of the colour channels, 0..255; 255 if the sizes differ.
double meanDifference(const QImage& a, const QImage& b);

// The largest difference of any channel of any pixel, premultiplied; 255 if the sizes differ.
int maxDifference(const QImage& a, const QImage& b);

// The reference for a picture shown at a size: the whole file decoded upright, cut to region
// (empty: all of it) and scaled smoothly to size.
QImage referencePixels(const QString& path, QSize size, QRect region = {});

}  // namespace quorvane::testing
