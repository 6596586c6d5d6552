// The windows' pixels, decoded in sRGB, are converted into the screen's profile: a screen whose
// red and green are swapped shows sRGB red with its green; without a profile, or with one that
// cannot be read, the pixels stay exactly as they are.
#include "pictures/display_colour.h"

#include <gtest/gtest.h>

#include "support/icc_profiles.h"
#include "support/test_pictures.h"

namespace quorvane {
namespace {

using namespace testing;

QImage filled(QColor colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(64, 48, format);
    image.fill(colour);
    return image;
}

TEST(DisplayColour, SrgbRedShowsGreenOnAScreenWhoseRedAndGreenAreSwapped) {
    const QByteArray swapped = swappedRedGreenProfile();
    const QImage red = display_colour::fromSrgb(filled(Qt::red), swapped);
    ASSERT_EQ(red.format(), QImage::Format_RGB32);
    ASSERT_EQ(red.size(), QSize(64, 48));
    for (QPoint at : {QPoint(0, 0), QPoint(63, 47), QPoint(30, 20)}) {
        const QColor c = red.pixelColor(at);
        EXPECT_LE(c.red(), 2) << at.x() << "," << at.y();
        EXPECT_GE(c.green(), 253);
        EXPECT_LE(c.blue(), 2);
    }
    const QColor green = display_colour::fromSrgb(filled(Qt::green), swapped).pixelColor(5, 5);
    EXPECT_GE(green.red(), 253);
    EXPECT_LE(green.green(), 2);
    // Blue and grey lie on the same colorant and curve in both.
    const QColor grey =
        display_colour::fromSrgb(filled(QColor(128, 128, 128)), swapped).pixelColor(5, 5);
    EXPECT_NEAR(grey.red(), 128, 2);
    EXPECT_NEAR(grey.green(), 128, 2);
    EXPECT_NEAR(grey.blue(), 128, 2);
}

TEST(DisplayColour, AlphaStaysAndHalfTransparentRedTurnsGreen) {
    const QImage shown = display_colour::fromSrgb(
        filled(QColor(255, 0, 0, 128), QImage::Format_ARGB32_Premultiplied),
        swappedRedGreenProfile());
    ASSERT_EQ(shown.format(), QImage::Format_ARGB32_Premultiplied);
    const QColor c = shown.pixelColor(3, 3);
    EXPECT_NEAR(c.alpha(), 128, 1);
    EXPECT_LE(c.red(), 3);
    EXPECT_GE(c.green(), 250);
}

TEST(DisplayColour, NoProfileOrAnUnreadableOneLeavesThePixelsBitForBit) {
    const QImage picture = makeTestImage(QSize(97, 61));
    const QImage none = display_colour::fromSrgb(picture, {});
    EXPECT_EQ(none, picture);
    EXPECT_EQ(none.cacheKey(), picture.cacheKey()) << "not even copied";
    EXPECT_EQ(display_colour::fromSrgb(picture, QByteArray("not a profile at all")), picture);
    EXPECT_EQ(display_colour::fromSrgb(picture, linearGreyProfile()), picture)
        << "a grey screen profile is no RGB one";
    // An sRGB screen converts sRGB to itself.
    EXPECT_LT(rmsColourDifference(display_colour::fromSrgb(picture, srgbProfile()), picture), 1.0);
}

TEST(DisplayColour, AnotherProfileAfterwardsIsUsedAndNotTheLastKept) {
    const QImage red = filled(Qt::red);
    EXPECT_GE(display_colour::fromSrgb(red, swappedRedGreenProfile()).pixelColor(0, 0).green(),
              253);
    EXPECT_GE(display_colour::fromSrgb(red, srgbProfile()).pixelColor(0, 0).red(), 253);
    EXPECT_LE(display_colour::fromSrgb(red, srgbProfile()).pixelColor(0, 0).green(), 2);
}

}  // namespace
}  // namespace quorvane
