// PNG through its backend: every colour type, bit depth and transparency a PNG can store, the
// interlaced order, the EXIF orientation and colour profile from their chunks, and files that
// end early or are damaged.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "pictures/core/backends.h"
#include "pictures/picture_loader.h"
#include "platform/errors.h"
#include "support/streamed_pictures.h"
#include "support/test_pictures.h"

namespace quorvane {
namespace {

using testing::makeTestImage;
using testing::maxDifference;

// A test image with a transparent band and a half-transparent band.
QImage withAlpha(QSize size) {
    // ARGB32 keeps colour and alpha apart, so a pixel can be given less alpha without its colour
    // being scaled.
    QImage image = makeTestImage(size).convertToFormat(QImage::Format_ARGB32);
    // The left third alternates by row: odd rows are fully transparent black, even rows keep their
    // colour while the mask brings alpha from 0xFF down to 0x80. At width 61 this covers columns 0
    // to 19.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 3; ++x)
            image.setPixel(x, y, y % 2 ? qRgba(0, 0, 0, 0) : (image.pixel(x, y) & 0x80FFFFFF));
    return image;
}

// Goes through the loader as a whole, open and then decode, so a failure in either step reaches
// the caller as an exception. Without a shown size the tests expect the full picture.
QImage loaded(const QString& path, QSize shown = {}) {
    Picture picture = picture_loader::open(path);
    picture_loader::decode(picture, shown);
    return picture.pixels;
}

// Each test gets its own fixture and so its own directory, which is removed with its files when
// the test ends.
class PngBackendTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(PngBackendTest, EveryColourTypeAndDepthDecodesToThePictureStored) {
    // The odd width matters for depths below eight bits: 61 one-bit pixels fill seven bytes and
    // five bits of an eighth, so a row ends inside a byte.
    const QImage rgb = makeTestImage({61, 43});
    const QImage alpha = withAlpha({61, 43});
    QImage palette = rgb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    // The copy shares its data until setColor detaches it, so the plain palette above stays
    // opaque.
    QImage transparentEntry = palette;  // a palette with one transparent entry: tRNS
    transparentEntry.setColor(0, qRgba(0, 0, 0, 0));
    const struct {
        const char* name;
        QImage image;
    } cases[] = {
        {"rgb8", rgb},
        {"rgba8", alpha},
        {"grey8", rgb.convertToFormat(QImage::Format_Grayscale8)},
        {"grey16", rgb.convertToFormat(QImage::Format_Grayscale16)},
        {"rgba16", alpha.convertToFormat(QImage::Format_RGBA64)},
        {"palette", palette},
        {"palette-trns", transparentEntry},
        {"mono", rgb.convertToFormat(QImage::Format_Mono)},
    };
    for (const auto& c : cases) {
        const QString file = path(QString(c.name) + ".png");
        ASSERT_TRUE(testing::writePicture(file, c.image, "png")) << c.name;
        // The expected pixels come from the converted image, not from rgb, so what dithering or
        // fewer colours lost does not count as a decoding error.
        const QImage expected = c.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_LE(maxDifference(loaded(file), expected), 1) << c.name;
        // Made smaller, it still has the stored colours and transparency on average.
        EXPECT_LT(testing::meanDifference(
                      loaded(file, {30, 21}),
                      expected.scaled(30, 21, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
                  3.0)
            << c.name;
    }
}

TEST_F(PngBackendTest, InterlacedPngDecodesLikeTheSameRowsInOrder) {
    // Neither side is a multiple of 8, so the Adam7 passes end in partial blocks: the first pass
    // takes columns 0, 8 to 40 and rows 0, 8 to 32, six by five pixels.
    const QImage image = withAlpha({45, 37});
    for (const bool alpha : {false, true}) {
        testing::PngOptions options;
        options.alpha = alpha;
        options.interlaced = true;
        const QString file = path(alpha ? "adam7-rgba.png" : "adam7-rgb.png");
        ASSERT_TRUE(testing::writePng(file, image.size(), testing::rowsOf(image), options));
        // Without alpha the expected picture keeps the colour that lay under the transparency; the
        // fully transparent rows become black.
        const QImage expected = alpha ? image : image.convertToFormat(QImage::Format_RGB32);
        EXPECT_LE(maxDifference(loaded(file), expected), 1) << (alpha ? "rgba" : "rgb");
    }
}

TEST_F(PngBackendTest, ExifOrientationAndColourProfileComeFromTheirChunks) {
    const QImage stored = makeTestImage({40, 24});
    const int w = stored.width(), h = stored.height();
    // Where upright pixel (u, v) comes from in the stored picture, for orientations 1..8.
    const std::function<QPoint(int, int)> source[] = {
        [&](int u, int v) { return QPoint(u, v); },
        [&](int u, int v) { return QPoint(w - 1 - u, v); },
        [&](int u, int v) { return QPoint(w - 1 - u, h - 1 - v); },
        [&](int u, int v) { return QPoint(u, h - 1 - v); },
        [&](int u, int v) { return QPoint(v, u); },
        [&](int u, int v) { return QPoint(v, h - 1 - u); },
        [&](int u, int v) { return QPoint(w - 1 - v, h - 1 - u); },
        [&](int u, int v) { return QPoint(w - 1 - v, u); },
    };
    // 53 is the length of the text without its terminating zero. As these bytes are no valid
    // profile, the exact pixel comparison below also shows that an unusable profile neither
    // changes the colours nor stops the decode.
    const QByteArray profile("not really a profile, but its bytes must come through", 53);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        testing::PngOptions options;
        options.exifOrientation = orientation;
        options.iccProfile = profile;
        const QString file = path(QString("exif-%1.png").arg(orientation));
        ASSERT_TRUE(testing::writePng(file, stored.size(), testing::rowsOf(stored), options));

        // Orientations 5 to 8 swap the axes, so the stored 40 x 24 becomes 24 x 40.
        const QSize upright = orientation >= 5 ? stored.size().transposed() : stored.size();
        QImage expected(upright, QImage::Format_RGB32);
        // The table starts at orientation 1, hence the index less one. For orientation 6, upright
        // (0, 0) is taken from stored (0, 23), the bottom-left corner: a quarter turn clockwise.
        for (int v = 0; v < upright.height(); ++v)
            for (int u = 0; u < upright.width(); ++u)
                expected.setPixel(u, v, stored.pixel(source[orientation - 1](u, v)));
        // The size must already be upright after open, before any pixel is decoded.
        Picture picture = picture_loader::open(file);
        EXPECT_EQ(picture.size, upright);
        EXPECT_LE(maxDifference(loaded(file), expected), 0);

        // The profile is checked on the backend's own header, which needs a device of its own.
        QFile device(file);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        EXPECT_EQ(pictures::pngBackend().readHeader(device).iccProfile, profile);
    }
}

TEST_F(PngBackendTest, FileThatEndsEarlyShowsItsTopRowsAndDamagedDataIsRefused) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 300; ++y)  // noise, so the compressed rows spread over the file
        for (int x = 0; x < 400; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) & 0xFF));
    ASSERT_TRUE(testing::writePicture(path("whole.png"), image, "png"));
    QFile whole(path("whole.png"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();

    ASSERT_TRUE(testing::writeBytes(path("half.png"), bytes.left(bytes.size() / 2)));
    const QImage half = loaded(path("half.png"));
    // Stops here if the size is wrong, since the comparisons below rely on the full 400 x 300 even
    // though half the bytes are gone.
    ASSERT_EQ(half.size(), image.size());
    // Only the top third is compared, which leaves a margin because half the bytes need not hold
    // exactly half the rows.
    EXPECT_LE(maxDifference(half.copy(0, 0, 400, 100), image.copy(0, 0, 400, 100)), 0);
    // The whole picture has (120, 47, 227) here, so black cannot be mistaken for a decoded pixel.
    EXPECT_EQ(half.pixel(200, 299), qRgb(0, 0, 0)) << "rows never decoded stay black";

    QByteArray damaged = bytes;
    // An exclusive or with a value other than zero is certain to change the byte, and the file
    // keeps its length, so this is damage and not an early end.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
    ASSERT_TRUE(testing::writeBytes(path("damaged.png"), damaged));
    // Stays 0 if the decode does not throw, which the comparison at the end then reports. An
    // exception of another type is not caught and fails the test.
    int error = 0;
    try {
        loaded(path("damaged.png"));
    } catch (const VbError& e) {
        error = e.number();
    }
    EXPECT_EQ(error, err::kInvalidPicture);
}

}  // namespace
}  // namespace quorvane
