#pragma once
// The picture loader. Loading happens in two stages: open() reads only the header (the size
// after EXIF orientation), then decodeRegion() reads the pixels of a part of the upright picture
// at the size they will be shown; decode() is that request for showing the whole picture, or
// its visible top-left part. An empty path gives the empty picture; a missing file fails with
// 53, anything that is not a readable picture with 481. Only the first frame of an animation or
// the first page of a multi-page file is read.
//
// This decodes in the calling process, on any thread. The windows do not call it directly: they
// load through one door, worker_pool (the same requests in locked-down decoding workers), and,
// for the slideshow's and the folder's next pictures, through the viewer's picture_cache, which
// prefetches through worker_pool.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "platform/picture.h"

namespace quorvane {

namespace picture_loader {

// A header may claim any size. A side longer than kMaxSide (the longest that JPEG and GIF can
// store) is refused. Formats whose rows stream through the downscaler (JPEG, PNG, TIFF, BMP,
// GIF) take memory for what they deliver, whatever the picture's size: they are limited by
// that side and by the decoding worker's processor time alone. Decoders that hold the whole
// frame (HEIC, AVIF, JPEG XL, and Qt's other readers) refuse more pixels than kMaxPixels: no
// camera or screen needs them, and a decompression bomb would take gigabytes.
constexpr qint64 kMaxPixels = qint64(1) << 28;  // 268 megapixels, 16384 x 16384
constexpr int kMaxSide = 65535;
// The most memory a decoder may take for the image it decodes (Qt's own default): the output
// of a streamed format, the whole image of the others, which bounds those to about 32
// megapixels. A region delivered at 100 % may have up to 32 megapixels.
constexpr qint64 kMaxDecodedBytes = qint64(128) << 20;

// A progressive JPEG (or one with several scans) keeps all its DCT coefficients in memory while
// it decodes, 2 bytes per sample at any decoded size: 72 MB for a 24-megapixel photo. More than
// this is refused: a small file can claim 16000 x 16000 and make libjpeg take 800 MB.
constexpr qint64 kMaxJpegWorkingBytes = qint64(512) << 20;

// The MIME types of the pictures the loader reads: its own decoders' and Qt's image plugins'.
QList<QByteArray> mimeTypes();

// The file name masks of those types ("*.jpg", "*.heic", ...), in lower case, each once, in the
// order of mimeTypes(): for file dialogs and for telling pictures in a folder by their names.
QStringList fileMasks();

// Reads the header of the picture at path. Throws VbError 53 or 481.
Picture open(const QString& path);

// Decodes `region` of the upright picture (picture pixels; null: all of it; cut to the
// picture) into `out` device pixels (invalid: the region's own size), each the exact area
// average of the pixels it covers. Above 100 % (out larger than the region on a side) the region
// is delivered at 100 % on that side, and the caller enlarges it (nearest neighbour, for crisp
// picture pixels). `region` of the picture then says which part the pixels show (empty: all of
// it). A JPEG decodes at 1/2, 1/4 or 1/8 of its size where that still has the pixels asked for
// and the region's stored edges lie on whole squares of that size (a multiple of 8 picture
// pixels suits every scale). Throws VbError 481 when no image comes out, the
// region lies outside the picture, or the decoded image would exceed kMaxDecodedBytes. The
// empty picture decodes to nothing.
void decodeRegion(Picture& picture, QRect region, QSize out);

// Decodes the picture for showing it at `shown` device pixels (an invalid size: at its own
// size). If `visible` is valid, no more than that much of the shown picture (device pixels,
// from its top-left corner) can ever be seen, and only that part is decoded. This is
// decodeRegion() with the region and size that pictures::shownPart() gives.
void decode(Picture& picture, QSize shown, QSize visible = {});

// The same two stages on a file the caller has already opened for reading, from its start
// (the decoding worker is handed descriptors, never paths). `path` only names the picture.
// The device must stay open for the call; its position afterwards is unspecified.
Picture open(QIODevice& file, const QString& path);
void decode(Picture& picture, QIODevice& file, QSize shown, QSize visible = {});
void decodeRegion(Picture& picture, QIODevice& file, QRect region, QSize out);

}  // namespace picture_loader
}  // namespace quorvane
