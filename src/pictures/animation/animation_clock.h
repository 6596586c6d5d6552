#pragma once
// When each frame of an animation is shown. Frame n of a loop is due at the sum of the first n
// delays after the loop began, measured from one start on the monotonic clock: the schedule is
// computed, never built up from timer intervals, so late timers do not make it drift. A clock
// that is paused (its window not on screen) moves its start on by the time it stood still.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "pictures/core/animation_decoder.h"

namespace quorvane::pictures {

namespace animation {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

}  // namespace animation

class AnimationClock {
public:
    // The frames' delays (each bounded, at most kMaxFrames of them) and how many times the
    // frames play: 0 for ever.
    AnimationClock(std::vector<int> delaysMs, int loops);

    // The first frame is shown at `now`.
    void start(animation::Clock::time_point now);

    struct Position {
        int frame = 0;  // the frame to show
        // When the next one is due; none when the animation has ended on its last frame (or
        // has one frame).
        std::optional<animation::Clock::time_point> nextDue;
    };
    // The frame due at `now`, skipping any whose time passed while the player was late.
    Position at(animation::Clock::time_point now) const;

    // Stops the clock at `now` (the window left the screen), and starts it again from the same
    // frame and the same time into it.
    void pause(animation::Clock::time_point now);
    void resume(animation::Clock::time_point now);
    bool paused() const { return pausedAt_.has_value(); }

    int frameCount() const { return int(delays_.size()); }

private:
    std::vector<int> delays_;
    std::vector<std::int64_t> ends_;  // ends_[n]: when frame n ends, from the loop's start (ms)
    int loops_ = 0;
    animation::Clock::time_point start_{};
    std::optional<animation::Clock::time_point> pausedAt_;
};

}  // namespace quorvane::pictures
