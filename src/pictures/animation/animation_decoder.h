#pragma once
// An animation's frames composed one after another on one canvas at the full size, as its
// format's rules of disposal and blending demand. Only the canvas is kept (and, where a frame
// asks to be undone, the part of it that frame covers), never the frames already shown.

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <memory>

namespace quorvane::pictures {

class AnimationDecoder {
public:
    virtual ~AnimationDecoder() = default;

    // How many times the frames play: 0 for ever.
    virtual int plays() const = 0;

    // Composes the next frame on the canvas. False when there is none: the frames ended, or the
    // next one could not be decoded (the last good frame is then the last one shown).
    virtual bool next() = 0;

    // The frame composed last, Format_ARGB32_Premultiplied at the animation's full size.
    virtual const QImage& canvas() const = 0;
    // How long it is shown, bounded (animation::boundedDelayMs).
    virtual int delayMs() const = 0;

    // The ICC profile the canvas's colours are stored in, the one the still picture of the same
    // file is converted from; empty for sRGB. Known once the first frame is composed.
    virtual QByteArray iccProfile() const = 0;

    // How many frames there are, as far as the file tells without composing them: from its
    // header, or read from its records. Counting stops past `limit`: any number above it means
    // more. -1 when only composing them would tell.
    virtual int frameCount(int limit) {
        static_cast<void>(limit);
        return -1;
    }
};

// The animation on the device (at its start), or null when it holds a still picture: one
// frame, a format that does not animate, or a file none of the decoders below reads. The device
// must outlive it.
std::unique_ptr<AnimationDecoder> openAnimation(QIODevice& device);

// The canvas at `out` (no larger than it), as the area average of its pixels.
QImage frameAtSize(const QImage& canvas, QSize out);
// The part `part` of the canvas (inside it) at `out` (no larger than the part), alike.
QImage frameAtSize(const QImage& canvas, QRect part, QSize out);

// The GIF on the device (at its start) composed frame by frame; the device must outlive it.
// Throws VbError 481 when the device holds no GIF, or one whose screen is too large to compose.
std::unique_ptr<AnimationDecoder> gifAnimation(QIODevice& device);

// An APNG, each frame's data decoded through libspng. Throws VbError 481 for a still PNG.
std::unique_ptr<AnimationDecoder> apngAnimation(QIODevice& device);

// An AVIF image sequence through libavif. Throws VbError 481 for a file of one image.
std::unique_ptr<AnimationDecoder> avifAnimation(QIODevice& device);

// An animated JPEG XL through libjxl, its frames coalesced by libjxl. Throws VbError 481 for
// a still picture.
std::unique_ptr<AnimationDecoder> jxlAnimation(QIODevice& device);

// An animated WebP, composed by libwebp's animation decoder. The whole file is read. Throws
// VbError 481 for a WebP of one frame.
std::unique_ptr<AnimationDecoder> webpAnimation(QIODevice& device);

}  // namespace quorvane::pictures
