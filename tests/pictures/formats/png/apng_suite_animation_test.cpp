// The web-platform-tests APNG files of misc-image-rs/png-apng-wpt in $QUORVANE_TESTDATA (by
// default ../shared/testdata): every frame composed as the APNG rules of disposal and blending
// make it from the file's own frames, written here region by region, and the play count. Their
// frames are three pixels in a row, or a 128 x 64 canvas with a 64 x 32 region in its middle
// that the later frames draw on or dispose of; those that end all green are the "pass" squares.
// Skips when the suite is absent.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <iterator>

#include "pictures/core/animation_decoder.h"
#include "pictures/formats/png/apng_animation.h"
#include "support/test_data.h"
#include "support/test_pictures.h"

namespace quorvane::pictures {
namespace {

const QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
const QRgb kNone = 0;
const QRgb kHalfGreen = qRgba(0, 255, 0, 128), kHalfBlue = qRgba(0, 0, 255, 128);

// A frame as the colours of its regions, painted in order (unpremultiplied).
struct Region {
    QRect rect;
    QRgb colour;
};
using Frame = QList<Region>;

QImage painted(QSize size, const Frame& frame) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (const Region& region : frame)
        for (int y = region.rect.top(); y <= region.rect.bottom(); ++y)
            for (int x = region.rect.left(); x <= region.rect.right(); ++x)
                image.setPixel(x, y, region.colour);
    return image;
}

// Three pixels in a row.
Frame row(QRgb a, QRgb b, QRgb c) {
    return {{{0, 0, 1, 1}, a}, {{1, 0, 1, 1}, b}, {{2, 0, 1, 1}, c}};
}

// The 128 x 64 canvas in one colour with its middle in another.
Frame middle(QRgb around, QRgb inside) {
    return {{{0, 0, 128, 64}, around}, {{32, 16, 64, 32}, inside}};
}

TEST(ApngSuiteAnimation, WebPlatformTestsComposeEveryFrame) {
    const QDir suite(testing::testDataDir() + "/misc-image-rs/png-apng-wpt");
    if (!suite.exists())
        GTEST_SKIP() << "misc-image-rs/png-apng-wpt not found in "
                     << qPrintable(testing::testDataDir());
    const struct {
        const char* file;
        QSize size;
        QList<Frame> frames;
    } cases[] = {
        // Half-transparent pixels drawn in place, then cleared before a white pixel is blended.
        {"dispose-background-blend-source.png",
         {3, 1},
         {row(kRed, kRed, kRed), row(kHalfGreen, kHalfBlue, kNone), row(kNone, kNone, kWhite)}},
        // The same put back: the red row comes back under the white pixel.
        {"dispose-previous-blend-source.png",
         {3, 1},
         {row(kRed, kRed, kRed), row(kHalfGreen, kHalfBlue, kNone), row(kRed, kRed, kWhite)}},
        // The default image is no frame; a transparent frame drawn in place clears the canvas.
        {"fcTL-blend-source-transparent.png",
         {128, 64},
         {middle(kRed, kRed), middle(kNone, kNone)}},
        // Only the region of the frame disposed of is cleared.
        {"fcTL-dispose-in-region-background.png",
         {128, 64},
         {middle(kBlue, kRed), middle(kBlue, kRed), middle(kBlue, kNone)}},
        {"fcTL-dispose-in-region-none.png",
         {128, 64},
         {middle(kGreen, kRed), middle(kGreen, kGreen), middle(kGreen, kGreen)}},
        // The default image is no frame; only the region put back is restored.
        {"fcTL-dispose-in-region-previous.png",
         {128, 64},
         {middle(kGreen, kGreen), middle(kGreen, kRed), middle(kGreen, kGreen)}},
    };
    EXPECT_EQ(suite.entryList({"*.png"}).size(), int(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QFile file(suite.filePath(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto animation = apngAnimation(file);
        for (int k = 0; k < c.frames.size(); ++k) {
            SCOPED_TRACE(k);
            ASSERT_TRUE(animation->next());
            EXPECT_EQ(testing::maxDifference(animation->canvas(), painted(c.size, c.frames[k])), 0);
        }
        EXPECT_FALSE(animation->next());
        EXPECT_EQ(animation->plays(), 1);
    }
}

}  // namespace
}  // namespace quorvane::pictures
