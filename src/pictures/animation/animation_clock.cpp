/*
 * Adds the frame delays up once into the time each frame ends, then works out the frame for a
 * given moment from the time since the start, so looking one up changes nothing. Pausing freezes
 * the moment looked up.
 */
#include "pictures/animation/animation_clock.h"

#include <algorithm>
#include <utility>

namespace quorvane::pictures {

AnimationClock::AnimationClock(std::vector<int> delaysMs, int loops)
    : delays_(std::move(delaysMs)), loops_(std::max(loops, 0)) {
    if (delays_.size() > size_t(animation::kMaxFrames)) delays_.resize(animation::kMaxFrames);
    // One frame at least, so that ends_.back() and the last frame's index exist.
    if (delays_.empty()) delays_.push_back(animation::kMaxDelayMs);
    std::int64_t end = 0;
    for (int& delay : delays_) {
        delay = animation::boundedDelayMs(delay);
        end += delay;
        ends_.push_back(end);
    }
}

void AnimationClock::start(animation::Clock::time_point now) {
    start_ = now;
    pausedAt_.reset();
}

AnimationClock::Position AnimationClock::at(animation::Clock::time_point now) const {
    using animation::Milliseconds;
    if (pausedAt_) now = *pausedAt_;
    if (delays_.size() < 2) return {0, std::nullopt};
    const std::int64_t elapsed =
        std::max<std::int64_t>(0, std::chrono::duration_cast<Milliseconds>(now - start_).count());
    const std::int64_t loopLength = ends_.back();
    const std::int64_t loop = elapsed / loopLength;
    if (loops_ > 0 && loop >= loops_) return {frameCount() - 1, std::nullopt};
    const std::int64_t into = elapsed % loopLength;
    // With ends 100 and 150, 250 ms elapsed is loop 1 and 100 ms into it: the end equal to 100 is
    // passed over, giving frame 1, which is due to end at 150 + 150 = 300.
    const auto next = std::upper_bound(ends_.begin(), ends_.end(), into);
    const int frame = int(next - ends_.begin());
    const bool lastOfAll = loops_ > 0 && loop == loops_ - 1 && frame == frameCount() - 1;
    if (lastOfAll) return {frame, std::nullopt};
    return {frame, start_ + Milliseconds(loop * loopLength + *next)};
}

void AnimationClock::pause(animation::Clock::time_point now) {
    // A second pause keeps the first moment, or the time between would count as played.
    if (!pausedAt_) pausedAt_ = now;
}

void AnimationClock::resume(animation::Clock::time_point now) {
    if (!pausedAt_) return;
    start_ += now - *pausedAt_;
    pausedAt_.reset();
}

}  // namespace quorvane::pictures
