#pragma once
// Camera RAW files written byte by byte: an uncompressed DNG of 16-bit samples, either a Bayer
// colour filter array (RGGB) or linear RGB, whose camera colours are linear sRGB (so that a
// developed picture shows the scene's colours), optionally with an Orientation tag and an
// embedded JPEG preview. And a plain RGB TIFF with a camera's Make, as programs export them.

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>
#include <functional>

namespace quorvane::testing {

// The colour the sensor saw at (x, y), in sRGB.
using Scene = std::function<QRgb(int x, int y)>;

// The scene of an image.
Scene sceneOf(const QImage& image);

struct DngOptions {
    QSize size{64, 48};
    Scene scene;          // what the sensor saw
    bool mosaic = true;   // a Bayer colour filter array; false: linear RGB (LinearRaw)
    int orientation = 0;  // 1..8: an Orientation tag with that value; 0: none
    QImage preview;       // an embedded JPEG preview of these pixels; null: none
    int previewQuality = 90;
};

QByteArray makeDng(const DngOptions& options);
bool writeDng(const QString& path, const DngOptions& options);

// An ordinary 8-bit RGB TIFF of the image in one strip, with `make` in its Make tag.
QByteArray makeTiffWithMake(const QImage& image, const QByteArray& make);

// A TIFF file laid out as cameras write NEF, ARW and PEF files: an RGB thumbnail of `image` in
// the first directory, and 16 x 16 raw samples marked as such by their photometric
// interpretation and compression, in a sub-directory of the first or (inFirst) in the first
// directory itself, in place of the thumbnail.
QByteArray makeCameraTiff(const QImage& image, quint32 photometric, quint32 compression,
                          bool inFirst);

}  // namespace quorvane::testing
