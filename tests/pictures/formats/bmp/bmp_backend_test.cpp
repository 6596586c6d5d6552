// BMP rows read straight from the file: both row orders, 16, 24 and 32 bits with row padding,
// the part of a wide picture a screen shows, and files that end early.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "pictures/picture_loader.h"
#include "platform/errors.h"
#include "support/streamed_pictures.h"
#include "support/test_pictures.h"

namespace quorvane {
namespace {

using testing::BmpOptions;
using testing::maxDifference;

// The test picture with a column of transparent and half-transparent pixels.
QImage withAlpha(QSize size) {
    QImage image = testing::makeTestImage(size).convertToFormat(QImage::Format_ARGB32);
    // Only column 1 changes. Odd rows become fully transparent black; even rows keep their colour
    // while the mask leaves just the top bit of alpha, so 255 becomes 128.
    for (int y = 0; y < size.height(); ++y)
        image.setPixel(1, y, y % 2 ? qRgba(0, 0, 0, 0) : (image.pixel(1, y) & 0x80FFFFFF));
    return image;
}

// The picture with each channel cut to 5, 6 and 5 bits and widened again as a decoder does.
QImage as565(const QImage& image) {
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            // Adding half of the maximum before dividing rounds to the nearest level. With 5 bits,
            // 200 is cut to 25 and comes back as (25 * 255 + 15) / 31 = 206, while 255 comes back
            // as 255.
            auto widen = [](int v, int bits) {
                const int max = (1 << bits) - 1;
                return ((v >> (8 - bits)) * 255 + max / 2) / max;
            };
            out.setPixel(x, y, qRgb(widen(qRed(p), 5), widen(qGreen(p), 6), widen(qBlue(p), 5)));
        }
    return out;
}

// An error thrown by the open or the decode passes through to the caller, which the test of a file
// without rows relies on.
QImage loaded(const QString& path, QSize shown = {}, QSize visible = {}) {
    Picture picture = picture_loader::open(path);
    picture_loader::decode(picture, shown, visible);
    return picture.pixels;
}

class BmpBackendTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(BmpBackendTest, EveryRowOrderAndDepthDecodesToThePictureStored) {
    // At 16 bits a row's 122 bytes are padded to 124, at 24 bits its 183 to 184; at 32 bits its
    // 244 need none.
    const QImage image = withAlpha({61, 43});  // 61 pixels: rows padded at 16 and 24 bits
    const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    const struct {
        const char* name;
        BmpOptions options;
        // Only the 32-bit cases expect alpha back. The loss of 16 bits is already in the expected
        // picture, so each full-size comparison can ask for an exact match.
        QImage expected;
    } cases[] = {
        {"24-bottom-up", {24, false}, opaque},      {"24-top-down", {24, true}, opaque},
        {"32-alpha-bottom-up", {32, false}, image}, {"32-alpha-top-down", {32, true}, image},
        {"16-565", {16, false}, as565(image)},
    };
    for (const auto& c : cases) {
        const QString file = path(QString(c.name) + ".bmp");
        ASSERT_TRUE(testing::writeBmp(file, image.size(), testing::rowsOf(image), c.options));
        EXPECT_LE(maxDifference(loaded(file), c.expected), 0) << c.name;
        // Made smaller, the rows are still in their order.
        EXPECT_LT(testing::meanDifference(
                      loaded(file, {20, 14}),
                      c.expected.scaled(20, 14, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
                  3.0)
            << c.name;
    }
}

TEST_F(BmpBackendTest, WidePictureAtItsOwnSizeGivesOnlyTheCornerAScreenShows) {
    const QImage panorama = testing::makeTestImage({3000, 700});
    // The corner lies at opposite ends of the two files: top-down it starts with the first stored
    // row, bottom-up its 600 rows come after the 100 lowest rows of the picture.
    for (const bool topDown : {false, true}) {
        const QString file = path(topDown ? "wide-top-down.bmp" : "wide.bmp");
        ASSERT_TRUE(
            testing::writeBmp(file, panorama.size(), testing::rowsOf(panorama), {24, topDown}));
        // Decoded here and not through loaded(), which returns the pixels alone, because the
        // region is checked too.
        Picture picture = picture_loader::open(file);
        picture_loader::decode(picture, panorama.size(), QSize(800, 600));
        EXPECT_EQ(picture.region, QRect(0, 0, 800, 600));
        EXPECT_LE(maxDifference(picture.pixels, panorama.copy(0, 0, 800, 600)), 0) << topDown;
    }
}

TEST_F(BmpBackendTest, FileThatEndsEarlyShowsTheRowsItHasAndNoRowsIsRefused) {
    const QImage image = testing::makeTestImage({100, 80});
    ASSERT_TRUE(testing::writeBmp(path("whole.bmp"), image.size(), testing::rowsOf(image), {}));
    QFile whole(path("whole.bmp"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // 100 pixels of 3 bytes make 300, already a multiple of 4, so the stride has no padding.
    const qsizetype headerSize = 54, stride = 300;

    // Bottom-up: the file has the picture's bottom 30 rows.
    ASSERT_TRUE(testing::writeBytes(path("cut.bmp"), bytes.left(headerSize + 30 * stride + 7)));
    // The 30 whole rows are the picture's rows 79 up to 50; the 7 bytes left over belong to row
    // 49, which is not compared.
    const QImage cut = loaded(path("cut.bmp"));
    ASSERT_EQ(cut.size(), image.size());
    EXPECT_LE(maxDifference(cut.copy(0, 50, 100, 30), image.copy(0, 50, 100, 30)), 0);
    // Row 10 is among the missing ones, which show as opaque black while the picture keeps its
    // full height.
    EXPECT_EQ(cut.pixel(50, 10), qRgb(0, 0, 0));

    // Ten bytes are just over three pixels, so not even one row is whole.
    ASSERT_TRUE(testing::writeBytes(path("no-rows.bmp"), bytes.left(headerSize + 10)));
    // Stays 0 if nothing is thrown, so a picture that loads after all fails the check below.
    int error = 0;
    try {
        loaded(path("no-rows.bmp"));
    } catch (const VbError& e) {
        error = e.number();
    }
    EXPECT_EQ(error, err::kInvalidPicture);
}

}  // namespace
}  // namespace quorvane
