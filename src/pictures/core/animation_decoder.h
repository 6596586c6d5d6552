#pragma once
// An animation's frames composed one after another on one canvas at the full size, as its
// format's rules of disposal and blending demand. Only the canvas is kept (and, where a frame
// asks to be undone, the part of it that frame covers), never the frames already shown.

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <cstdint>

namespace quorvane::pictures {

// The rules every animated format's frames keep.
namespace animation {

// No animation has more frames than this; a header claiming more plays its first ones only.
inline constexpr int kMaxFrames = 20000;
// The shortest delay any frame is shown for. Below it a frame would keep a core busy for
// nothing that an eye can see.
inline constexpr int kMinDelayMs = 20;
// The longest: a day. A crafted delay cannot overflow the schedule.
inline constexpr int kMaxDelayMs = 24 * 60 * 60 * 1000;

// A GIF's delay in hundredths of a second, in milliseconds. 0 and 1 play at 100 ms, as
// browsers play them.
int gifDelayMs(int hundredths);

// Any format's delay in milliseconds, within kMinDelayMs and kMaxDelayMs.
int boundedDelayMs(std::int64_t milliseconds);
// The same from a fraction of milliseconds, rounded; not a number is the shortest.
int roundedDelayMs(double milliseconds);

}  // namespace animation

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

}  // namespace quorvane::pictures
