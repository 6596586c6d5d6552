#pragma once
// The metadata blocks of a picture file, found by walking its container (JPEG segments, PNG
// chunks, ISO boxes), or through the format's own library where it has one for them (libheif's
// metadata blocks for HEIF and AVIF, libwebpdemux's chunks for WebP): the EXIF block as a TIFF
// structure, the XMP packet, the IPTC records, a PNG's thumbnail texts, and what the container
// tells of the picture itself. Each walk is bounded by the bytes it is given; a block that does not
// fit is left out.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace quorvane::pictures {

struct MetadataBlocks {
    QByteArray format;    // "JPEG", "PNG", ...; empty for a format not known here
    QByteArrayView exif;  // from the TIFF header on
    QByteArrayView xmp;
    QByteArrayView iptc;  // IPTC-IIM records
    QByteArray owned;     // the bytes a library handed out, which exif or xmp then view
    QByteArray ownedXmp;
    QByteArray thumbUri, thumbMTime;  // a PNG's Thumb::URI and Thumb::MTime texts, UTF-8
    bool wholeFileIsTiff = false;     // TIFF: the file itself is the EXIF structure
    std::optional<int> bitsPerChannel;
    std::optional<int> nclxPrimaries, nclxTransfer;
    std::optional<int> frames;
    std::optional<double> durationMs;
};

// The XMP packets longer than this are left out: the XMP parser's tree takes many times a
// packet's size.
constexpr qsizetype kMaxXmpBytes = 1 << 20;

// The blocks of the file whose bytes are `file`. The views point into `file` or into the
// record's own bytes, and live as long as both.
MetadataBlocks findBlocks(QByteArrayView file);

}  // namespace quorvane::pictures
