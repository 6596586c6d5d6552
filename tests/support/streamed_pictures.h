#pragma once
// Pictures written row by row, so that a test or benchmark can make a picture of any size
// without holding it in memory, and with the variants a decoder must read: PNG with alpha,
// interlaced, with an EXIF orientation or a colour profile; BMP of 24 or 32 bits, bottom-up or
// top-down.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>
#include <functional>

namespace quorvane::testing {

// Fills row y of a picture with width pixels of non-premultiplied ARGB.
using RowSource = std::function<void(int y, QRgb* row)>;

// The rows of an image (any format; converted to ARGB32).
RowSource rowsOf(const QImage& image);

// A one-pixel black-and-white checkerboard.
void checkerboardRow(int y, QRgb* row, int width);

struct PngOptions {
    bool alpha = false;       // RGBA instead of RGB
    bool interlaced = false;  // Adam7
    int exifOrientation = 0;  // 1..8: an eXIf chunk with that orientation
    QByteArray iccProfile;    // an iCCP chunk with these bytes
    int compression = 6;      // zlib level
};
bool writePng(const QString& path, QSize size, const RowSource& rows, const PngOptions& options);

// An RGB PNG of one colour with black rectangles on it, written in moments at any size: the
// compressed data of a run of plain rows is made once and repeated. Each row carries the PNG
// filter type `filter` (0 to 4); with any but 0 the colours are the filter's, not `colour`, and
// the decoder has each row to unfilter: slow to decode, for tests that need a long decode.
bool writePlainPng(const QString& path, QSize size, QRgb colour, const QList<QRect>& black,
                   int filter = 0);

// A grey baseline JPEG of one level with black 8 x 8 blocks where `black` (in whole blocks)
// covers them, written in moments at any size: with a restart marker after every row of blocks,
// the coded data of a row can be made once and repeated.
bool writePlainJpeg(const QString& path, QSize size, int grey, QRect black);

struct BmpOptions {
    int bits = 24;  // 16 (5-6-5 bit masks), 24, or 32 (BGRA with alpha, bit masks)
    bool topDown = false;
};
bool writeBmp(const QString& path, QSize size, const RowSource& rows, const BmpOptions& options);

// A GIF of grey levels (a 256-entry grey palette; each row's green channel), its rows top to
// bottom or interlaced in four passes.
bool writeGreyGif(const QString& path, QSize size, const RowSource& rows, bool interlaced = false);

// The exact area average of image made out pixels large: every pixel weighted by the area it
// shares with each output pixel, in floating point; premultiplied ARGB.
QImage exactAreaAverage(const QImage& image, QSize out);

// The root mean square difference of all four channels of two images of one size, premultiplied.
double rmsDifference(const QImage& a, const QImage& b);

}  // namespace quorvane::testing
