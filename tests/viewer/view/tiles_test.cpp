// The tiles of a zoomed picture: which level and tiles a view needs, the cache's memory budget,
// and the quarter turns that map tiles and pixels between the turned and the upright picture.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "viewer/view/tile_cache.h"
#include "viewer/view/tile_grid.h"
#include "viewer/view/turning.h"

namespace quorvane {
namespace {

// Level n is a decode at 1 / 2^n of full size. A scale of 0.3 gets level 1 (0.5), because level 2
// (0.25) would have to be enlarged; 0.01 gets level 6 (1/64), as 1/128 is already too small.
TEST(TileGrid, LevelIsTheSmallestDecodeStillAtLeastAsSharp) {
    struct Case {
        double deviceScale;
        int level;
    } cases[] = {{20, 0}, {1, 0}, {0.99, 0}, {0.5, 1}, {0.3, 1}, {0.25, 2}, {0.01, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(tile_grid::levelFor(c.deviceScale), c.level) << c.deviceScale;
        // The bound is capped at 1.0 because without the scalable flag levels stop at 0: at a
        // scale of 20 the full-size pixels are the sharpest there are.
        EXPECT_GE(tile_grid::levelScale(c.level), std::min(1.0, c.deviceScale));
    }
}

TEST(TileGrid, AScalablePictureHasLevelsAbove100PercentWithTilesOfFewerPicturePixels) {
    struct Case {
        double deviceScale;
        int level;
    } cases[] = {
        {0.5, 1}, {1, 0}, {1.5, -1}, {2, -1}, {8, -3}, {9, -4}, {1000, tile_grid::kMinLevel}};
    for (const Case& c : cases) {
        EXPECT_EQ(tile_grid::levelFor(c.deviceScale, true), c.level) << c.deviceScale;
        // At kMinLevel the level is clamped, so it may be less sharp than the scale asks for, and
        // the bound holds only above it.
        if (c.level > tile_grid::kMinLevel)
            EXPECT_GE(tile_grid::levelScale(c.level), c.deviceScale);
    }
    const QSize picture(200, 100);
    // At level -3 a picture pixel decodes to 8 x 8, so a tile of 256 decoded pixels spans 32
    // picture pixels: column 3 starts at 96, row 1 at 32.
    EXPECT_EQ(tile_grid::tileRect({3, 1}, picture, -3), QRect(96, 32, 32, 32));
    EXPECT_EQ(tile_grid::decodedSize(QRect(96, 32, 32, 32), -3), QSize(256, 256));
    // The part spans x 90 to 110, across the tile edge at 96, so columns 2 and 3; y 40 to 50 stays
    // within row 1.
    EXPECT_EQ(tile_grid::tilesCovering({90, 40, 20, 10}, picture, -3), QRect(2, 1, 2, 1));
    EXPECT_EQ(tile_grid::tileRect({0, 0}, picture, tile_grid::kMinLevel), QRect(0, 0, 1, 1));
}

TEST(TileGrid, TilesCoverTheVisiblePartAndMeetWithoutSeams) {
    const QSize picture(1000, 600);
    // `part` is in picture pixels, but `tiles` counts in tiles: first column, first row, number of
    // columns, number of rows. A part's right and bottom ends are exclusive, so one ending at 256
    // does not touch column 1.
    struct Case {
        const char* what;
        QRectF part;
        int level;
        QRect tiles;
    } cases[] = {
        {"one tile", {10, 10, 100, 100}, 0, {0, 0, 1, 1}},
        {"across a tile edge", {250, 250, 10, 10}, 0, {0, 0, 2, 2}},
        {"up to an edge exactly", {0, 0, 256, 512}, 0, {0, 0, 1, 2}},
        {"the whole picture at level 0", {0, 0, 1000, 600}, 0, {0, 0, 4, 3}},
        {"the whole picture at level 1", {0, 0, 1000, 600}, 1, {0, 0, 2, 2}},
        {"beyond the picture is left out", {900, 500, 500, 500}, 0, {3, 1, 1, 2}},
        {"outside it no tiles", {2000, 0, 10, 10}, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tile_grid::tilesCovering(c.part, picture, c.level), c.tiles) << c.what;

    // Tiles in the last column and row end with the picture: 1000 - 768 = 232 wide and 600 - 512 =
    // 88 high. At level 1 a tile spans 512 picture pixels, so column 1 keeps 488.
    EXPECT_EQ(tile_grid::tileRect({3, 2}, picture, 0), QRect(768, 512, 232, 88)) << "cut short";
    EXPECT_EQ(tile_grid::tileRect({1, 0}, picture, 1), QRect(512, 0, 488, 512));
    EXPECT_EQ(tile_grid::decodedSize(QRect(512, 0, 488, 512), 1), QSize(244, 256));
    EXPECT_EQ(tile_grid::decodedSize(QRect(0, 0, 3, 3), 2), QSize(1, 1)) << "never empty";
}

QImage tileOf(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

TEST(TileCache, KeepsWithinItsBudgetDroppingTheLeastRecentlyUsed) {
    // The budget is given in bytes, so the test measures a real tile instead of assuming its size.
    const qint64 tileBytes = tileOf(64).sizeInBytes();
    TileCache cache(3 * tileBytes);
    const auto key = [](int column) { return TileKey{"a.jpg", 0, 0, {column, 0}}; };
    for (int column = 0; column < 3; ++column) cache.insert(key(column), tileOf(64));
    // A find counts as a use: the order of age becomes 1, 2, 0, so the next insert drops 1 and not
    // 0.
    ASSERT_NE(cache.find(key(0)), nullptr);  // now the most recent
    cache.insert(key(3), tileOf(64));
    EXPECT_EQ(cache.count(), 3);
    EXPECT_LE(cache.bytes(), cache.budget());
    EXPECT_EQ(cache.find(key(1)), nullptr) << "the least recently used goes first";
    EXPECT_NE(cache.find(key(0)), nullptr);
    EXPECT_NE(cache.find(key(3)), nullptr);

    cache.insert(key(3), tileOf(64));  // replaced, not counted twice
    EXPECT_EQ(cache.bytes(), 3 * tileBytes);
    EXPECT_EQ(cache.find(TileKey{"a.jpg", 1, 0, {0, 0}}), nullptr) << "a turn is another tile";
    EXPECT_EQ(cache.find(TileKey{"b.jpg", 0, 0, {0, 0}}), nullptr) << "so is another file";

    cache.insert(key(9), tileOf(512));  // larger than the whole budget: kept alone
    EXPECT_EQ(cache.count(), 1);
    EXPECT_NE(cache.find(key(9)), nullptr);
}

TEST(TileCache, MakesRoomAheadForTilesOnTheirWayKeepingTheLastUsed) {
    const qint64 tileBytes = tileOf(64).sizeInBytes();
    TileCache cache(4 * tileBytes);
    const auto key = [](int column) { return TileKey{"a.jpg", 0, 0, {column, 0}}; };
    for (int column = 0; column < 4; ++column) cache.insert(key(column), tileOf(64));
    ASSERT_NE(cache.find(key(0)), nullptr);  // now the most recent

    // Four tiles fill the budget, so room for two means dropping the two oldest, 1 and 2. The
    // second argument is how many of the last used tiles stay whatever room is asked for.
    cache.makeRoom(2 * tileBytes, 1);
    EXPECT_EQ(cache.count(), 2);
    EXPECT_LE(cache.bytes() + 2 * tileBytes, cache.budget());
    EXPECT_EQ(cache.find(key(1)), nullptr) << "the least recently used go first";
    EXPECT_EQ(cache.find(key(2)), nullptr);
    EXPECT_NE(cache.find(key(3)), nullptr);
    // This find comes last on purpose: it makes 0 the most recent again, and so the one tile the
    // next call keeps.
    EXPECT_NE(cache.find(key(0)), nullptr);

    cache.makeRoom(4 * tileBytes, 1);  // room for all: all but the one to keep go
    EXPECT_EQ(cache.count(), 1);
    EXPECT_NE(cache.find(key(0)), nullptr);
    cache.makeRoom(tileBytes, 0);  // room there is: nothing goes
    EXPECT_EQ(cache.count(), 1);
}

TEST(Turning, RectanglesAndPixelsTurnAlike) {
    // A 4 x 2 picture with one marked pixel at (3, 0), the top-right corner.
    QImage upright(4, 2, QImage::Format_RGB32);
    upright.fill(Qt::black);
    upright.setPixel(3, 0, qRgb(255, 0, 0));
    const QRect mark(3, 0, 1, 1);
    // A clockwise quarter turn takes (x, y) to (height - 1 - y, x), so (3, 0) in the 4 x 2 picture
    // lands on (1, 3). Turns count modulo 4, negative ones included: -1 equals 3 and 5 equals 1.
    struct Case {
        int turns;
        QSize size;
        QRect mark;  // where the mark is in the turned picture
    } cases[] = {
        {0, {4, 2}, {3, 0, 1, 1}},
        {1, {2, 4}, {1, 3, 1, 1}},  // clockwise: top-right goes to
                                    // bottom-right
        {2, {4, 2}, {0, 1, 1, 1}},
        {3, {2, 4}, {0, 0, 1, 1}},
        {-1, {2, 4}, {0, 0, 1, 1}},
        {5, {2, 4}, {1, 3, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turns);
        const QImage turned = turning::turnImage(upright, c.turns);
        ASSERT_EQ(turned.size(), c.size);
        EXPECT_EQ(turning::turnedSize(upright.size(), c.turns), c.size);
        EXPECT_EQ(turning::toTurned(mark, upright.size(), c.turns), c.mark);
        EXPECT_EQ(turned.pixel(c.mark.topLeft()), qRgb(255, 0, 0));
        // Both directions take the upright picture's size, even where the rectangle given is in
        // the turned picture.
        EXPECT_EQ(turning::toUpright(c.mark, upright.size(), c.turns), mark);
        const QRect strip(1, 0, 3, 2);  // a wider rectangle goes there and back too
        EXPECT_EQ(turning::toUpright(turning::toTurned(strip, upright.size(), c.turns),
                                     upright.size(), c.turns),
                  strip);
    }
}

}  // namespace
}  // namespace quorvane
