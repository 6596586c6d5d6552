// The room a decoding worker gives a whole frame, from the memory the machine has available: 80 %
// of it, at most 20 GiB, and never less than the loader's decode limit.
#include <gtest/gtest.h>

#include "pictures/core/limits.h"

namespace quorvane::limits {
namespace {

constexpr qint64 kMiB = qint64(1) << 20, kGiB = qint64(1) << 30;

TEST(WholeFrameCap, IsFourFifthsOfWhatIsAvailableBetweenTheDecodeLimitAnd20GiB) {
    const struct {
        qint64 available, cap;
    } cases[] = {
        {0, kMaxDecodedBytes},                   // unreadable: the limit before
        {100 * kMiB, kMaxDecodedBytes},          // less than that limit's worth
        {160 * kMiB, 128 * kMiB},                // four fifths are just the limit
        {200 * kMiB, 160 * kMiB},                //
        {1 * kGiB, 1 * kGiB / 5 * 4},            // 819 MiB
        {8 * kGiB, 8 * kGiB / 5 * 4},            // 6.4 GiB
        {25 * kGiB, 20 * kGiB},                  // four fifths are just the ceiling
        {64 * kGiB, 20 * kGiB},                  //
        {qint64(1) << 50, kMaxWholeFrameBytes},  // a petabyte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.available);
        EXPECT_EQ(wholeFrameCap(c.available), c.cap);
    }
    static_assert(kMaxWholeFrameBytes == 20 * kGiB);
}

}  // namespace
}  // namespace quorvane::limits
