/*
 * Stands in for three C library time functions so that wall-clock reads come back shifted by one
 * shared atomic offset, while other clocks pass through untouched. gettimeofday and time call
 * clock_gettime, which alone applies the offset.
 */
#include "wall_clock.h"

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <ctime>

namespace {

std::atomic<qint64> offsetMs = 0;

int realClockGettime(clockid_t clock, timespec* time) {
    // A direct system call, because clock_gettime would resolve to the replacement below and
    // recurse without end.
    return int(syscall(SYS_clock_gettime, clock, time));
}

bool isWallClock(clockid_t clock) {
    return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE || clock == CLOCK_TAI;
}

}  // namespace

namespace quorvane::testing {

void setWallClockOffsetMs(qint64 offset) { offsetMs = offset; }
qint64 wallClockOffsetMs() { return offsetMs; }

}  // namespace quorvane::testing

// Defined in the test program, these take the place of the C library's functions for every
// caller in the process.
extern "C" int clock_gettime(clockid_t clock, timespec* time) noexcept {
    const int result = realClockGettime(clock, time);
    if (result != 0 || !isWallClock(clock)) return result;
    // Summing in nanoseconds carries between the fields: 10 s 900,000,000 ns plus 200 ms is
    // 11,100,000,000 ns, so 11 s and 100,000,000 ns.
    const qint64 ns = qint64(time->tv_sec) * 1'000'000'000 + time->tv_nsec + offsetMs * 1'000'000;
    time->tv_sec = time_t(ns / 1'000'000'000);
    time->tv_nsec = long(ns % 1'000'000'000);
    return 0;
}

extern "C" int gettimeofday(timeval* tv, void*) noexcept {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tv->tv_sec = now.tv_sec;
    tv->tv_usec = now.tv_nsec / 1000;
    return 0;
}

extern "C" time_t time(time_t* out) noexcept {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (out) *out = now.tv_sec;
    return now.tv_sec;
}
