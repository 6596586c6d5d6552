#pragma once
// The picture loader. Loading happens in two stages: open() reads only the header (the size
// after EXIF orientation), decode() then reads the pixels at the size they will be shown.
// An empty path gives the empty picture; a missing file fails with 53, anything that is not
// a readable picture with 481. Only the first frame of an animation or the first page of a
// multi-page file is read.
//
// This decodes in the calling process. The windows do not call it directly: they load through
// worker_pool (the same two stages in locked-down decoding workers) and, for the slideshow's
// next picture, through the viewer's picture_cache, which prefetches through worker_pool.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include "platform/picture.h"

namespace quorvane {

namespace picture_loader {

// A header may claim any size. Pictures with more pixels than this, or a side longer than
// kMaxSide, are not pictures but decompression bombs: no camera or screen needs them.
constexpr qint64 kMaxPixels = qint64(1) << 28;  // 268 megapixels, 16384 x 16384
constexpr int kMaxSide = 65535;
// The most memory a decoder may take for the image it decodes (Qt's own default). JPEGs decode
// at a reduced scale or clipped to a screen and stay far below it; other formats decode whole,
// which bounds them to about 32 megapixels.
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

// Decodes the picture for showing it at `shown` device pixels (an invalid size: at its own
// size). If `visible` is valid, no more than that much of the shown picture (device pixels,
// from its top-left corner) can ever be seen, and only that part is decoded; `region` then
// says which part the pixels show. The pixels have exactly the shown size of what they show,
// or the picture's own size where it is shown larger. JPEGs are decoded at 1/2, 1/4 or 1/8 of
// their size where that still covers the shown size. Throws VbError 481 when no image comes
// out or the decoded image would exceed kMaxDecodedBytes. The empty picture decodes to nothing.
void decode(Picture& picture, QSize shown, QSize visible = {});

// The same two stages on a file the caller has already opened for reading, from its start
// (the decoding worker is handed descriptors, never paths). `path` only names the picture.
// The device must stay open for the call; its position afterwards is unspecified.
Picture open(QIODevice& file, const QString& path);
void decode(Picture& picture, QIODevice& file, QSize shown, QSize visible = {});

}  // namespace picture_loader
}  // namespace quorvane
