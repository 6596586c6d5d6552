#pragma once
// The wall clock this test program reads, moved at will: every read of the real-time clock in
// the process (Qt's and the C library's clock_gettime, gettimeofday and time) gives the real
// wall clock plus an offset. The monotonic clocks are left alone.

#include <QtGlobal>

namespace quorvane::testing {

void setWallClockOffsetMs(qint64 offset);
qint64 wallClockOffsetMs();

}  // namespace quorvane::testing
