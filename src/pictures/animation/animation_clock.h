#pragma once
// When each frame of an animation is shown. Frame n of a loop is due at the sum of the first n
// delays after the loop began, measured from one start on the monotonic clock: the schedule is
// computed, never built up from timer intervals, so late timers do not make it drift. A clock
// that is paused (its window not on screen) moves its start on by the time it stood still.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorvane::pictures {

namespace animation {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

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
