// The animation clock: frames due at the sum of the delays before them from one start, over many
// loops without drift, the loop count, a pause that moves the schedule on, and the bounds that
// keep a crafted header from spinning a core.
#include "pictures/animation/animation_clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quorvane::pictures {
namespace {

using animation::Clock;
using animation::Milliseconds;

const Clock::time_point kStart = Clock::time_point() + std::chrono::hours(1);

Clock::time_point at(long long ms) { return kStart + Milliseconds(ms); }

struct Due {
    long long at;
    int frame;
    std::optional<long long> next;  // none: the animation ended
};

TEST(AnimationClock, ShowsEachFrameFromTheSumOfTheDelaysBeforeIt) {
    const struct {
        const char* name;
        std::vector<int> delays;
        int plays;
        std::vector<Due> due;
    } cases[] = {
        {"for ever",
         {300, 600, 900},
         0,
         {{0, 0, 300},
          {299, 0, 300},
          {300, 1, 900},
          {1799, 2, 1800},
          {1800, 0, 2100},
          // the tenth loop starts exactly at nine loops' length, a frame skipped when late
          {16200, 0, 16500},
          {17100, 2, 18000},
          {180000 + 301, 1, 180900}}},
        {"twice",
         {300, 600, 900},
         2,
         {{1799, 2, 1800}, {1800, 0, 2100}, {3000, 2, std::nullopt}, {99999, 2, std::nullopt}}},
        {"once", {100, 100}, 1, {{50, 0, 100}, {100, 1, std::nullopt}}},
        {"one frame", {500}, 0, {{0, 0, std::nullopt}, {5000, 0, std::nullopt}}},
        {"delays of 0 take the shortest", {0, 0}, 0, {{0, 0, 20}, {20, 1, 40}, {41, 0, 60}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnimationClock clock(c.delays, c.plays);
        clock.start(kStart);
        for (const Due& due : c.due) {
            SCOPED_TRACE(due.at);
            const AnimationClock::Position position = clock.at(at(due.at));
            EXPECT_EQ(position.frame, due.frame);
            if (due.next)
                EXPECT_EQ(position.nextDue, at(*due.next));
            else
                EXPECT_FALSE(position.nextDue);
        }
    }
}

TEST(AnimationClock, PausedStandsStillAndResumesWhereItStood) {
    AnimationClock clock({300, 600, 900}, 0);
    clock.start(kStart);
    clock.pause(at(400));
    EXPECT_EQ(clock.at(at(5000)).frame, 1);
    clock.resume(at(10400));
    const AnimationClock::Position position = clock.at(at(10400));
    EXPECT_EQ(position.frame, 1);
    EXPECT_EQ(position.nextDue, at(10900));
    EXPECT_EQ(clock.at(at(10900)).frame, 2);
}

TEST(AnimationClock, BoundsTheFramesAndDelaysAHeaderClaims) {
    AnimationClock many(std::vector<int>(100000, 0), 0);
    EXPECT_EQ(many.frameCount(), animation::kMaxFrames);
    many.start(kStart);
    EXPECT_EQ(many.at(at(0)).nextDue, at(animation::kMinDelayMs));

    AnimationClock huge({2147483647, -5}, 0);
    huge.start(kStart);
    EXPECT_EQ(huge.at(at(0)).nextDue, at(animation::kMaxDelayMs));
}

TEST(AnimationClock, GifDelaysOfNoneOrOneHundredthPlayAtATenthOfASecond) {
    const std::pair<int, int> cases[] = {{0, 100}, {1, 100},  {2, 20},
                                         {3, 30},  {10, 100}, {65535, 655350}};
    for (const auto& [hundredths, ms] : cases) EXPECT_EQ(animation::gifDelayMs(hundredths), ms);
}

}  // namespace
}  // namespace quorvane::pictures
