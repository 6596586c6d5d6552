// Decoded thumbnails within a byte budget: the one used longest ago goes first, a find counts
// as a use, the same path at another side is another thumbnail, and a broken file's null image
// is kept at no cost.
#include "overview/thumbnail_budget.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

QImage thumbnail(int side) {  // side x side RGB32: side * side * 4 bytes
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

TEST(ThumbnailBudget, TheOneUsedLongestAgoGoesFirst) {
    ThumbnailBudget budget(3 * 100 * 100 * 4);
    budget.store("/a/1.jpg", 100, thumbnail(100));
    budget.store("/a/2.jpg", 100, thumbnail(100));
    budget.store("/a/3.jpg", 100, thumbnail(100));
    ASSERT_NE(budget.find("/a/1.jpg", 100), nullptr);  // 1 is now the newest
    budget.store("/a/4.jpg", 100, thumbnail(100));
    EXPECT_EQ(budget.find("/a/2.jpg", 100), nullptr);
    EXPECT_NE(budget.find("/a/1.jpg", 100), nullptr);
    EXPECT_NE(budget.find("/a/3.jpg", 100), nullptr);
    EXPECT_NE(budget.find("/a/4.jpg", 100), nullptr);
    EXPECT_EQ(budget.usedBytes(), 3 * 100 * 100 * 4);
}

TEST(ThumbnailBudget, SidesAreKeptApartAndReplacedInPlace) {
    ThumbnailBudget budget(1 << 20);
    budget.store("/a/1.jpg", 100, thumbnail(100));
    EXPECT_EQ(budget.find("/a/1.jpg", 128), nullptr);
    budget.store("/a/1.jpg", 100, thumbnail(50));
    EXPECT_EQ(budget.count(), 1);
    EXPECT_EQ(budget.usedBytes(), 50 * 50 * 4);
}

TEST(ThumbnailBudget, BrokenFilesAreKeptAtNoCost) {
    ThumbnailBudget budget(100 * 100 * 4);
    budget.store("/a/broken.gif", 100, QImage());
    budget.store("/a/1.jpg", 100, thumbnail(100));
    const QImage* broken = budget.find("/a/broken.gif", 100);
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->isNull());
}

TEST(ThumbnailBudget, TheNewestStaysEvenAboveTheBudget) {
    ThumbnailBudget budget(10);
    budget.store("/a/1.jpg", 100, thumbnail(100));
    budget.store("/a/2.jpg", 100, thumbnail(100));
    EXPECT_EQ(budget.count(), 1);
    EXPECT_NE(budget.find("/a/2.jpg", 100), nullptr);
}

}  // namespace
}  // namespace quorvane
