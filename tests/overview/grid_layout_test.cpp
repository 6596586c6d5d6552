// The overview's grid: thumbnail sides stepped within 96 to 512, columns for a width, and the
// size a picture is decoded at for its square (aspect kept, device pixels, never enlarged).
#include "overview/grid_layout.h"

#include <gtest/gtest.h>

#include "support/qt_printers.h"

namespace quorvane {
namespace {

// One notch is worth 32, and the result is clamped: 480 with 3 notches would be 576 and ends at
// 512, 128 with -5 would be -32 and ends at 96. The clamp applies without a step too, so a side of
// 40 comes back as 96.
TEST(GridLayout, SidesStepWithinTheirLimits) {
    struct Case {
        int side, notches, stepped;
    } cases[] = {
        {160, 1, 192}, {160, -1, 128}, {96, -1, 96},  {512, 1, 512},
        {480, 3, 512}, {128, -5, 96},  {160, 0, 160}, {40, 0, 96},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid_layout::steppedSide(c.side, c.notches), c.stepped)
            << c.side << " by " << c.notches;
}

// Part columns are dropped: 960 / 176 is 5.45, so 5. A cell width of 0 must give 1 as well, not a
// division by zero.
TEST(GridLayout, ColumnsFillTheWidthAndAreAtLeastOne) {
    EXPECT_EQ(grid_layout::columns(960, 176), 5);
    EXPECT_EQ(grid_layout::columns(176, 176), 1);
    EXPECT_EQ(grid_layout::columns(100, 176), 1);
    EXPECT_EQ(grid_layout::columns(0, 176), 1);
    EXPECT_EQ(grid_layout::columns(1000, 0), 1);
}

TEST(GridLayout, CellsHoldTheSquareAndTheNameLine) {
    const QSize cell = grid_layout::cellSize(160, 17);
    EXPECT_GT(cell.width(), 160);
    EXPECT_GT(cell.height(), 160 + 17);
    // 192 - 160 is 32, so the margin around the square may not depend on its side.
    EXPECT_EQ(grid_layout::cellSize(192, 17).width() - cell.width(), 32);
}

TEST(GridLayout, ThumbnailsFitTheirSquareInDevicePixels) {
    struct Case {
        const char* what;
        QSize picture;
        int side;
        qreal ratio;
        QSize decoded;
    } cases[] = {
        {"landscape", {4000, 3000}, 256, 1, {256, 192}},
        {"portrait", {3000, 4000}, 256, 1, {192, 256}},
        {"square at 2x", {1000, 1000}, 160, 2, {320, 320}},
        {"smaller than the square: as it is", {100, 50}, 256, 1, {100, 50}},
        {"a thin strip keeps a pixel", {10000, 1}, 96, 1, {96, 1}},
        {"fractional ratio", {4000, 3000}, 160, 1.5, {240, 180}},
        {"empty", {}, 256, 1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid_layout::thumbnailSize(c.picture, c.side, c.ratio), c.decoded) << c.what;
}

}  // namespace
}  // namespace quorvane
