/*
 * Converts frame delays to whole milliseconds, with one shared clamp.
 */
#include "pictures/core/animation_decoder.h"

#include <algorithm>
#include <cmath>

namespace quorvane::pictures {

namespace animation {

int gifDelayMs(int hundredths) {
    // Widened before multiplying, so large counts cannot overflow int.
    return hundredths <= 1 ? 100 : boundedDelayMs(std::int64_t(hundredths) * 10);
}

int boundedDelayMs(std::int64_t milliseconds) {
    return int(std::clamp<std::int64_t>(milliseconds, kMinDelayMs, kMaxDelayMs));
}

int roundedDelayMs(double milliseconds) {
    // Negated so that NaN also returns here.
    if (!(milliseconds >= 0)) return kMinDelayMs;
    // Capped before rounding, so infinity never reaches llround.
    return boundedDelayMs(std::llround(std::min(milliseconds, double(kMaxDelayMs))));
}

}  // namespace animation

}  // namespace quorvane::pictures
