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

#include "pictures/core/limits.h"
#include "platform/picture.h"

namespace quorvane {

namespace picture_loader {

// The decoders' limits (pictures/core/limits.h), under the loader's name for its callers.
using limits::kMaxDecodedBytes;
using limits::kMaxPixels;
using limits::kMaxSide;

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

// Whether decodeRegion() of that request holds the whole stored frame in memory, as its
// backend tells (pictures::Backend::holdsWholeFrame); false for a format only Qt's image plugins
// read, which keeps the loader's limit.
bool holdsWholeFrame(const Picture& picture, QIODevice& file, QRect region, QSize out);

}  // namespace picture_loader
}  // namespace quorvane
