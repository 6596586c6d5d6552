/*
 * Answers requests for runs of frames from one open file, keeping its decoder between calls so
 * that a request starting where the last one ended composes no frame twice.
 */
#include "pictures/animation/animation_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include "pictures/animation/animation_clock.h"
#include "pictures/animation/animation_open.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

[[noreturn]] void noAnimation() { raise(err::kInvalidPicture, "Not an animation"); }

}  // namespace

AnimationSession::~AnimationSession() { close(); }

void AnimationSession::close() {
    // The decoder goes first, since it reads through file_. QFile does not close a descriptor it
    // was handed, so that is closed here.
    decoder_.reset();
    file_.close();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void AnimationSession::restart(int fd) {
    close();
    struct stat info {};
    // Held before the checks, so that close() still releases it when one of them throws.
    fd_ = fd;
    if (fstat(fd, &info) != 0 || !file_.open(fd, QIODevice::ReadOnly)) noAnimation();
    device_ = info.st_dev;
    inode_ = info.st_ino;
    decoder_ = openAnimation(file_);
    if (!decoder_) noAnimation();
    next_ = 0;
}

AnimationBatch AnimationSession::frames(int fd, QSize shown, int first, qint64 budgetBytes,
                                        QRect region) {
    struct stat info {};
    const bool sameFile =
        decoder_ && fstat(fd, &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
    // The decoder reads on through the descriptor it already has, so the new one is closed.
    if (sameFile && first == next_)
        ::close(fd);
    else
        restart(fd);
    if (first < 0 || first >= animation::kMaxFrames) noAnimation();
    // Frames before `first` that cannot be composed end the animation before it.
    while (next_ < first && decoder_->next()) ++next_;
    // Short of first, the frames ran out: the batch is empty and marks the end.
    AnimationBatch batch = next_ == first ? nextFrames(*decoder_, first, shown, budgetBytes, region)
                                          : AnimationBatch{first, {}, {}, decoder_->plays(), true};
    next_ += int(batch.frames.size());
    if (batch.frames.empty() && first == 0) noAnimation();
    return batch;
}

}  // namespace quorvane::pictures
