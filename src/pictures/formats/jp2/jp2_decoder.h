#pragma once
// One OpenJPEG decoder over a device: the library reads the file through callbacks on the
// device, never through a path, and its messages are kept here instead of being printed (the
// last error names what went wrong in the VbError). JP2 files and raw codestreams are told apart
// by their first bytes.

#include <openjpeg.h>

#include <QIODevice>
#include <QRect>
#include <QString>
#include <memory>

namespace quorvane::pictures {

// Whether the file starts as a raw codestream (SOC and SIZ markers) rather than a JP2 box.
bool isCodestream(QByteArrayView head);

class Jp2Decoder {
public:
    // Reads the main header from the device, which is at its start. Throws VbError 481 for a file
    // OpenJPEG cannot read. A decoder `forPixels` gets OpenJPEG's threads (they start with the
    // decoder, so one that reads only the header goes without).
    explicit Jp2Decoder(QIODevice& device, bool forPixels = false);
    Jp2Decoder(const Jp2Decoder&) = delete;
    Jp2Decoder& operator=(const Jp2Decoder&) = delete;

    // The picture as the header describes it, its components without samples until decode().
    const opj_image_t& image() const { return *image_; }

    // The size of the picture on the reference grid.
    QSize size() const;

    // The fewest resolution levels any component has: a decode may drop all but one of them.
    int resolutions() const;

    // The log2 width and height of the default code-blocks, and the tile grid, for counting the
    // decoder's bookkeeping.
    struct Layout {
        int tilesAcross = 1, tilesDown = 1;
        int blockWidthLog2 = 6, blockHeightLog2 = 6;
    };
    Layout layout() const;

    // Decodes `area` (pixels of the picture, from its top-left corner) with `reduction`
    // resolution levels dropped: each component then has its samples for that area at
    // 1 / 2^reduction of its size. Throws VbError 481 when the file cannot be decoded.
    void decode(QRect area, int reduction);

    [[noreturn]] void fail(const char* what) const;

private:
    // OpenJPEG's streams and codecs are the same type.
    struct FreeStream {
        void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
    };
    struct FreeCodec {
        void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
    };
    struct FreeImage {
        void operator()(opj_image_t* image) const { opj_image_destroy(image); }
    };
    QIODevice& device_;
    // Freed whenever the constructor throws, too.
    std::unique_ptr<opj_stream_t, FreeStream> stream_;
    std::unique_ptr<opj_codec_t, FreeCodec> codec_;
    std::unique_ptr<opj_image_t, FreeImage> image_;
    QString lastError_;
};

}  // namespace quorvane::pictures
