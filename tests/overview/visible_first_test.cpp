// The order thumbnails are asked for: the rows on screen, then those ahead in the direction of
// scrolling, then those behind; nothing further away.
#include "overview/visible_first.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using visible_first::View;
using visible_first::wanted;
using Items = std::vector<int>;

TEST(VisibleFirst, VisibleRowsComeFirstThenTheRowsAheadThenBehind) {
    struct Case {
        const char* what;
        // Item count, items per row, first and last index on screen, and whether scrolling down.
        // The last index may pass the end: 10 items with 4 to 11 on screen give 4 to 9, then the
        // row behind.
        View view;
        Items items;
    } cases[] = {
        {"at the top, scrolling down: two rows ahead, none above",
         {40, 4, 0, 7, true},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"in the middle, scrolling down: two rows below, then one above",
         {40, 4, 12, 19, true},
         {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 8, 9, 10, 11}},
        {"in the middle, scrolling up: two rows above, then one below",
         {40, 4, 12, 19, false},
         {12, 13, 14, 15, 16, 17, 18, 19, 8, 9, 10, 11, 4, 5, 6, 7, 20, 21, 22, 23}},
        {"at the end: the last row is short and nothing lies beyond",
         {10, 4, 4, 11, true},
         {4, 5, 6, 7, 8, 9, 0, 1, 2, 3}},
        {"an empty folder", {0, 4, 0, 11, true}, {}},
        {"nothing on screen", {10, 4, 0, -1, true}, {}},
    };
    // Vectors compare element by element, so the order counts too.
    for (const Case& c : cases) EXPECT_EQ(wanted(c.view), c.items) << c.what;
}

TEST(VisibleFirst, EachItemIsAskedForOnce) {
    // 350 opens row 50 (50 * 7), but 399 is only the first item of row 57, so the visible range
    // ends inside a row.
    const Items items = wanted({1000, 7, 350, 399, true});
    // Sorted in a copy, as adjacent_find sees only neighbouring duplicates and front() needs the
    // original order.
    Items sorted = items;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(items.front(), 350);
}

}  // namespace
}  // namespace quorvane
