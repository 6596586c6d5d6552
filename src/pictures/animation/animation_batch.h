#pragma once
// An animation's frames at the size they are shown, a run of them at a time, as the decoding
// worker hands them to the window process: from a first frame on, until a budget of bytes is
// used or the animation ends. A batch travels packed in one buffer (the delays, then the
// pixels).

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <vector>

#include "pictures/core/animation_decoder.h"

namespace quorvane::pictures {

struct AnimationBatch {
    int first = 0;               // the index of frames[0] in the animation
    std::vector<QImage> frames;  // at the shown size, premultiplied ARGB
    std::vector<int> delaysMs;   // one for each frame
    int plays = 0;               // 0: for ever
    bool endsAnimation = false;  // the last frame is the animation's last (or last good) one
};

// All frames at the shown size are kept when they fit in this.
inline constexpr qint64 kKeptFramesBytes = qint64(32) << 20;
// Otherwise frames are decoded ahead this many at a time.
inline constexpr int kFramesAhead = 4;

// The frames `decoder` composes next, at `shown`, while their bytes stay within `budgetBytes`
// (always at least one). `first` is the index of the frame it composes next. `region`, when not
// empty, is the part of the canvas the frames show (a zoomed view's); else the whole. A batch
// from the
// first frame with a budget for more than kFramesAhead frames asks for all of them, to keep:
// when the file tells that they are more than fit, it holds kFramesAhead frames instead, and
// none are composed only to be dropped.
AnimationBatch nextFrames(AnimationDecoder& decoder, int first, QSize shown, qint64 budgetBytes,
                          QRect region = {});

// The batch in one buffer, and back. unpack gives an empty batch for a buffer that does not
// hold one of `frameSize` frames.
QByteArray pack(const AnimationBatch& batch);
AnimationBatch unpack(const QByteArray& bytes, QSize frameSize);

}  // namespace quorvane::pictures
