// Interlaced GIF (four passes) and PNG (Adam7) files beside plain files of the same pixels: whole,
// clipped and made smaller, both decode to the same pixels.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "pictures/backend_checks.h"
#include "pictures/core/backends.h"
#include "support/streamed_pictures.h"

namespace quorvane::pictures {
namespace {

using namespace testing;
using quorvane::testing::PngOptions;
using quorvane::testing::rowsOf;
using quorvane::testing::writeGreyGif;
using quorvane::testing::writePng;

TEST(InterlacedTest, InterlacedAndPlainFilesOfEachFormatGiveTheSamePixels) {
    // A photo's grain with alpha rising across: every row and column differs.
    QImage picture = photoLike({203, 141}).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, (picture.pixel(x, y) & 0xFFFFFFu) | QRgb(x + 40) << 24);
    QImage opaque(picture.size(), QImage::Format_RGB32), grey(picture.size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            opaque.setPixel(x, y, pixel | 0xFF000000u);
            grey.setPixel(x, y, qRgb(qGreen(pixel), qGreen(pixel), qGreen(pixel)));
        }

    using Write = std::function<bool(const QString&, bool interlaced)>;
    auto png = [&](bool alpha) -> Write {
        return [&, alpha](const QString& path, bool interlaced) {
            PngOptions options;
            options.alpha = alpha;
            options.interlaced = interlaced;
            return writePng(path, picture.size(), rowsOf(picture), options);
        };
    };
    const struct {
        const char* name;
        const Backend& backend;
        Write write;
        QImage whole;  // what the whole file shows
    } formats[] = {
        {"GIF", gifBackend(),
         [&](const QString& path, bool interlaced) {
             return writeGreyGif(path, picture.size(), rowsOf(picture), interlaced);
         },
         grey},
        {"PNG", pngBackend(), png(false), opaque},
        {"PNG with alpha", pngBackend(), png(true), premultiplied(picture)},
    };
    const struct {
        QSize out;
        QRect clip;
    } views[] = {
        {{}, {}},                             // whole
        {{}, QRect(13, 9, 150, 101)},         // a clip starting off the passes' grid
        {{61, 43}, {}},                       // fitted: several rows in each output row
        {{151, 140}, QRect(3, 1, 200, 140)},  // almost unscaled: rows shared by two
        {{40, 29}, QRect(5, 3, 190, 130)},    // clipped and made smaller
        {{1, 1}, {}},                         // everything into one pixel
    };
    QTemporaryDir dir;
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        ASSERT_TRUE(format.write(dir.filePath("plain"), false));
        ASSERT_TRUE(format.write(dir.filePath("interlaced"), true));
        const QByteArray plain = quorvane::testing::fileBytes(dir.filePath("plain"));
        const QByteArray interlaced = quorvane::testing::fileBytes(dir.filePath("interlaced"));
        ASSERT_NE(plain, interlaced);
        EXPECT_LE(maxDifference(decodeBytes(format.backend, interlaced), format.whole), 1);
        for (const auto& view : views) {
            const QImage expected = decodeBytes(format.backend, plain, view.out, view.clip);
            const QImage got = decodeBytes(format.backend, interlaced, view.out, view.clip);
            EXPECT_EQ(got.format(), expected.format());
            EXPECT_EQ(maxDifference(got, expected), 0)
                << view.out.width() << "x" << view.out.height() << " of clip " << view.clip.width()
                << "x" << view.clip.height();
        }
    }
}

}  // namespace
}  // namespace quorvane::pictures
