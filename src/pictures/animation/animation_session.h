#pragma once
// The animation a decoding worker is playing out, kept between requests: its file, its decoder
// with the one canvas, and the frame that decoder composes next. A request for that frame goes
// on from there, at whatever size and for whatever part of the canvas it asks (the canvas is
// the same); any other (another file, the first frame again) starts the file from its first
// frame and composes up to the frame asked for.

#include <sys/types.h>

#include <QFile>
#include <QRect>
#include <QSize>
#include <memory>

#include "pictures/animation/animation_batch.h"
#include "pictures/core/animation_decoder.h"

namespace quorvane::pictures {

class AnimationSession {
public:
    AnimationSession() = default;
    ~AnimationSession();
    AnimationSession(const AnimationSession&) = delete;
    AnimationSession& operator=(const AnimationSession&) = delete;

    // The frames from `first` on at `shown`, within `budgetBytes`, of the file `fd` (which the
    // session takes and closes), showing `region` of the canvas (empty: all of it). The
    // frames end where one cannot be composed: a batch from
    // beyond that frame is empty and ends the animation. Throws VbError 481 when the file is no
    // animation, or its first frame cannot be composed.
    AnimationBatch frames(int fd, QSize shown, int first, qint64 budgetBytes, QRect region = {});

private:
    void restart(int fd);
    void close();

    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    QFile file_;
    std::unique_ptr<AnimationDecoder> decoder_;
    int next_ = 0;
};

}  // namespace quorvane::pictures
