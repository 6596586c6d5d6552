#pragma once
// One decoding library behind one small interface: the one place where a format is declared.
// The loader picks the backend whose format the file's first bytes show, reads the header through
// it, and then asks it for a part of the stored picture at exactly the size it is shown; the
// animation side asks the same backend for the file's frames. What only some formats have (an
// animation, working memory beyond the image, file masks of their own) are methods with a
// default. A backend reads only from the device it is handed (the
// decoding worker has descriptors, never paths). Its decodes depend on the file alone: between
// calls it keeps nothing but what it learned of a file to find its way in it faster (the PNG
// backend's checkpoints in learned_cache, the JPEG backend's row index in jpeg_index_cache),
// known by the file's identity, which only lets a later part of the same file start nearer its
// rows and never changes a pixel.

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QImage>
#include <QImageIOHandler>
#include <QList>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <vector>

#include "pictures/core/animation_decoder.h"

namespace quorvane::pictures {

// What a header tells before any pixel is decoded.
struct Header {
    QSize stored;  // the size as stored, before the orientation is applied
    QImageIOHandler::Transformations orientation = QImageIOHandler::TransformationNone;
    QByteArray iccProfile;  // the embedded colour profile; empty when there is none
    // A vector picture: any region is drawn at any scale, so it is delivered as large as it is
    // shown, also beyond 100 %; `stored` is the size it is shown at 100 %.
    bool scalable = false;
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual const char* name() const = 0;

    // Whether the stored rows stream through the downscaler, so that the decode takes memory for
    // the output and a row or band, whatever the picture's size. Such a format is limited by
    // kMaxSide alone; a decoder that holds the whole frame is limited to kMaxPixels as well.
    virtual bool streamsRows() const { return false; }

    // Whether decoding `clip` (stored pixels) into `out` pixels holds the whole stored frame in
    // memory, so that the decoding worker gives the decode room beyond its own address space.
    // The device is at its start, and may be anywhere afterwards. By default whether the rows do
    // not stream, whatever the request.
    virtual bool holdsWholeFrame(QIODevice& device, const Header& header, QRect clip,
                                 QSize out) const {
        static_cast<void>(device);
        static_cast<void>(header);
        static_cast<void>(clip);
        static_cast<void>(out);
        return !streamsRows();
    }

    // The MIME types of the files this backend reads, for the desktop's "open with".
    virtual QList<QByteArray> mimeTypes() const { return {}; }

    // The file name masks of those types ("*.jpg"), in lower case: by default the shared MIME
    // database's patterns of mimeTypes().
    virtual QStringList fileMasks() const;

    // Whether `head`, the first bytes of a file (64 of them, or the whole file if it is shorter),
    // show this backend's format.
    virtual bool recognises(QByteArrayView head) const = 0;

    // Whether a file whose head this backend recognises is its own, asked of the whole file
    // when the head alone cannot tell: camera RAW files that are TIFF files by their head say so
    // only in their directories. The device is at its start, and may be anywhere afterwards.
    // By default yes.
    virtual bool claims(QIODevice& device) const {
        static_cast<void>(device);
        return true;
    }

    // Loads whatever the library would otherwise load on first use (plugins, tables), so that
    // decoding later needs no file system. Called once before any file is read.
    virtual void prepare() const {}

    // Reads the header from the device, which is at its start. Throws VbError 481 when the file
    // is not a readable picture of this format. Checks no limits: the loader does.
    virtual Header readHeader(QIODevice& device) const = 0;

    // Decodes `clip` (stored pixels, within header.stored) into exactly `out` pixels, no more
    // than the clip has, as the area average of the stored pixels (AreaScaler), with rows
    // streamed from the library: never the whole stored picture in memory unless its format
    // needs that. The device is at its start. The image is Format_ARGB32_Premultiplied or
    // Format_RGB32, as stored, before the orientation and any colour conversion. A truncated
    // file gives the rows decoded so far, or throws VbError 481 when none were.
    // A scalable picture's `out` may be larger than its clip: the clip is drawn at that scale.
    virtual QImage decode(QIODevice& device, const Header& header, QRect clip, QSize out) const = 0;

    // The memory the library takes while it decodes the file, beyond the image it delivers,
    // as far as the file's markers tell before decoding; the loader refuses a file that would
    // take more than limits::kMaxWorkingBytes. The device is at its start, and may be anywhere
    // afterwards. By default nothing worth counting.
    virtual qint64 workingBytes(QIODevice& device, const Header& header) const {
        static_cast<void>(device);
        static_cast<void>(header);
        return 0;
    }

    // The file's frames, when it animates: null for a still picture (one frame, or a format
    // that does not animate), which is the default. The device is at its start and must outlive
    // the decoder. May throw VbError 481 for a file that cannot be read as an animation.
    virtual std::unique_ptr<AnimationDecoder> animation(QIODevice& device) const {
        static_cast<void>(device);
        return nullptr;
    }
};

// The format a backend decodes into: premultiplied ARGB for a picture with alpha, RGB32 for one
// without.
inline QImage::Format decodedFormat(bool alpha) {
    return alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

// A premultiplied ARGB pixel from a file's channels, premultiplied here unless the file stores
// them so. A lossy premultiplied picture may store a colour above its alpha: it is clamped to it.
inline QRgb premultipliedPixel(int r, int g, int b, int a, bool storedPremultiplied) {
    if (!storedPremultiplied) return qPremultiply(qRgba(r, g, b, a));
    return qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a);
}

// Every backend, in the order the loader asks them. The loader falls back to Qt's image plugins
// for a format none of them recognises.
const std::vector<const Backend*>& backends();

// The first backend that recognises the file's head and claims the file; null for a format only
// Qt's image plugins read. The device is at its start afterwards (unless it cannot seek).
const Backend* backendFor(QIODevice& device);

}  // namespace quorvane::pictures
