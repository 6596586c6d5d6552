// The QOI backend on files qoiconv makes from PNGs written here: the picture whole, fitted and
// in clips at a scale, alpha, linear light shown as sRGB, and files cut short or with a broken
// header.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "pictures/backend_checks.h"
#include "pictures/core/backends.h"
#include "pictures/picture_loader.h"

namespace quorvane::pictures {
namespace {

using namespace testing;

// The picture as a QOI file: written as a PNG and converted by the reference encoder.
QByteArray qoiBytes(const QImage& image) {
    // The bytes are read before the temporary directory is removed with its files at the end of
    // the function. An empty result stands for any failure, of saving the PNG or of starting or
    // running qoiconv, so tests assert on it first.
    QTemporaryDir dir;
    const QString png = dir.filePath("in.png"), qoi = dir.filePath("out.qoi");
    if (!image.save(png)) return {};
    if (QProcess::execute("qoiconv", {png, qoi}) != 0) return {};
    return quorvane::testing::fileBytes(qoi);
}

// A picture with every level of alpha, over gradients.
QImage translucent(QSize size) {
    QImage image = photoLike(size).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // A step of 7 shares no factor with 256, so a row of 256 pixels goes through each alpha
        // once; the 3 per row shifts the pattern, so that row 1 starts at 3.
        for (int x = 0; x < size.width(); ++x)
            row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), (x * 7 + y * 3) % 256);
    }
    return image;
}

TEST(QoiBackend, RecognisesQoiAndGivesItsMask) {
    const QByteArray bytes = qoiBytes(photoLike(QSize(9, 7)));
    ASSERT_FALSE(bytes.isEmpty());
    // A QOI header is 14 bytes long, so the header alone has to be enough; the three letters below
    // are one byte short of the magic qoif.
    EXPECT_TRUE(qoiBackend().recognises(bytes.first(14)));
    EXPECT_FALSE(qoiBackend().recognises("qoi"));
    EXPECT_TRUE(qoiBackend().fileMasks().contains("*.qoi"));
    EXPECT_TRUE(picture_loader::fileMasks().contains("*.qoi"));
    EXPECT_TRUE(picture_loader::mimeTypes().contains("image/qoi"));
}

TEST(QoiBackend, DecodesWholeFittedAndClipsAtAScale) {
    for (const QImage& source : {photoLike(QSize(301, 203)), translucent(QSize(256, 171))}) {
        const QByteArray bytes = qoiBytes(source);
        ASSERT_FALSE(bytes.isEmpty());
        const bool alpha = source.hasAlphaChannel();
        EXPECT_EQ(headerOf(qoiBackend(), bytes).stored, source.size());

        const QImage whole = decodeBytes(qoiBackend(), bytes);
        EXPECT_EQ(whole.format(), decodedFormat(alpha));
        // QOI is lossless, so no difference is allowed. Premultiplying both sides leaves out the
        // colour of pixels whose alpha is 0.
        EXPECT_EQ(maxDifference(premultiplied(whole), premultiplied(source)), 0);

        const QSize box(120, 90);
        const QImage shown = decodeBytes(qoiBackend(), bytes, fitted(source.size(), box));
        EXPECT_EQ(shown.size(), fitted(source.size(), box));
        EXPECT_LT(rmsFromAreaAverage(shown, premultiplied(source)), 0.6);

        const QRect clip(37, 21, 151, 100);
        // Here 151 x 100 pixels go into 50 x 33, a scale of about 0.33 both ways. The empty size
        // further down asks for the clip unscaled, which must match exactly.
        const QImage part = decodeBytes(qoiBackend(), bytes, QSize(50, 33), clip);
        EXPECT_EQ(part.size(), QSize(50, 33));
        EXPECT_LT(rmsFromAreaAverage(part, premultiplied(source.copy(clip))), 0.6);
        EXPECT_EQ(maxDifference(premultiplied(decodeBytes(qoiBackend(), bytes, {}, clip)),
                                premultiplied(source.copy(clip))),
                  0);
    }
}

// The colour space byte says linear light: mid grey stored as 0.18 shows as sRGB's 0.46.
TEST(QoiBackend, ShowsLinearLightAsSrgb) {
    QImage grey(16, 16, QImage::Format_RGB32);
    grey.fill(qRgb(46, 46, 46));  // 0.18 of full light
    QByteArray bytes = qoiBytes(grey);
    ASSERT_EQ(bytes.size() > 14, true);
    // Byte 13 of the header is the colour space, 0 for sRGB and 1 for linear light. Changing it
    // alone leaves the stored pixel value at 46.
    ASSERT_EQ(bytes[13], 0);
    bytes[13] = 1;
    QTemporaryDir dir;
    const QString path = dir.filePath("linear.qoi");
    ASSERT_TRUE(quorvane::testing::writeBytes(path, bytes));
    Picture picture = picture_loader::open(path);
    picture_loader::decode(picture, {});
    const QRgb shown = picture.pixels.pixel(8, 8);
    EXPECT_NEAR(qRed(shown), 118, 1);
    EXPECT_NEAR(qGreen(shown), 118, 1);
    EXPECT_NEAR(qBlue(shown), 118, 1);
}

TEST(QoiBackend, RefusesFilesCutShortOrWithABrokenHeader) {
    const QByteArray bytes = qoiBytes(photoLike(QSize(64, 48)));
    ASSERT_FALSE(bytes.isEmpty());
    const auto withByte = [&](int at, char value) {
        QByteArray changed = bytes;
        changed[at] = value;
        return changed;
    };
    // The header holds the magic in bytes 0 to 3, the width in 4 to 7 and the height in 8 to 11,
    // then channels and colour space. The end marker is 8 bytes, so a file short of its last byte
    // still has all its pixel data and must be refused even so.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"cut in its pixels", bytes.first(bytes.size() / 2)},
        {"cut before its end marker", bytes.first(bytes.size() - 1)},
        {"cut in its header", bytes.first(10)},
        {"five channels", withByte(12, 5)},
        {"colour space 2", withByte(13, 2)},
        {"no width", bytes.first(4) + QByteArray(4, 0) + bytes.mid(8)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { decodeBytes(qoiBackend(), c.bytes); }), 481) << c.what;
}

}  // namespace
}  // namespace quorvane::pictures
