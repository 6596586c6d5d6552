// Pictures far larger than any screen are shown fitted, in the main window and in the full view,
// with about the memory a small photo takes: the rows stream through the downscaler. Measured in
// a child process, as the program runs.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "pictures/picture_loader.h"
#include "pictures/probe_runner.h"
#include "support/streamed_pictures.h"
#include "support/test_pictures.h"

namespace quorvane {
namespace {

// Smooth colours with a fine pattern, cheap to make for a quarter of a billion pixels.
void patternRow(int y, QRgb* row, int width) {
    for (int x = 0; x < width; ++x)
        row[x] = qRgb((x >> 6) & 0xFF, (y >> 6) & 0xFF, ((x ^ y) & 0x3F) + 96);
}

TEST(BigPicturesTest, HugePngAndBmpAreShownFittedWithinTwentyFourMegabytesOfASmallJpeg) {
    QTemporaryDir dir;
    ASSERT_TRUE(testing::writePicture(dir.filePath("small.jpg"), testing::makeTestImage({640, 480}),
                                      "jpg"));
    QStringList files;
    for (const QSize size : {QSize(6000, 9000), QSize(16000, 16000)}) {
        const int width = size.width();
        const testing::RowSource rows = [width](int y, QRgb* row) { patternRow(y, row, width); };
        const QString name = QString("%1x%2").arg(size.width()).arg(size.height());
        testing::PngOptions png;
        png.compression = 1;
        ASSERT_TRUE(testing::writePng(dir.filePath(name + ".png"), size, rows, png));
        ASSERT_TRUE(testing::writeBmp(dir.filePath(name + ".bmp"), size, rows, {}));
        files << name + ".png" << name + ".bmp";
    }

    const QStringList mainWindow, fullView = {"--within", "1017x567"};
    for (const QStringList& options : {mainWindow, fullView}) {
        SCOPED_TRACE(options.isEmpty() ? "main window" : "full view");
        const auto results = testing::probePictures(dir.path(), QStringList{"small.jpg"} + files,
                                                    10, 60000, options);
        ASSERT_EQ(results.value("small.jpg").kind, testing::ProbeResult::Loaded);
        const long baseline = results.value("small.jpg").peakRssKiB;
        for (const QString& file : files) {
            const testing::ProbeResult result = results.value(file);
            ASSERT_EQ(result.kind, testing::ProbeResult::Loaded)
                << qPrintable(file) << ": " << testing::kindName(result.kind) << " "
                << result.error;
            EXPECT_LE(result.pixels.width(), 1017) << qPrintable(file);
            EXPECT_GT(result.pixels.width(), 100) << qPrintable(file);
            EXPECT_LE(result.peakRssKiB - baseline, 24 * 1024) << qPrintable(file);
            std::printf("%s %s: %ld KiB above the small JPEG\n",
                        options.isEmpty() ? "main window" : "full view", qPrintable(file),
                        result.peakRssKiB - baseline);
        }
    }
}

// A gigapixel PNG opens fitted and decodes a part at 100 % anywhere, even at its far corner,
// within 64 MB of a small JPEG. White but for a black square at a known place, so that it is
// quick to write and to read.
TEST(BigPicturesTest, GigapixelPngIsFittedAndShownAt100PercentAnywhereInBoundedMemory) {
    QTemporaryDir dir;
    ASSERT_TRUE(testing::writePicture(dir.filePath("small.jpg"), testing::makeTestImage({640, 480}),
                                      "jpg"));
    const QSize size(32768, 32768);
    const QRect mark(32700, 32650, 64, 64);
    ASSERT_TRUE(
        testing::writePlainPng(dir.filePath("giga.png"), size, qRgb(255, 255, 255), {mark}));

    // The corner, with the square 10 pixels in from its top-left.
    const QRect corner(mark.topLeft() - QPoint(10, 10), QSize(68, 118));
    Picture picture = picture_loader::open(dir.filePath("giga.png"));
    ASSERT_EQ(picture.size, size);
    picture_loader::decodeRegion(picture, corner, corner.size());
    ASSERT_EQ(picture.pixels.size(), corner.size());
    for (const QPoint p : {QPoint(9, 9), QPoint(10, 10), QPoint(67, 73), QPoint(67, 74)})
        EXPECT_EQ(picture.pixels.pixel(p),
                  QRect(10, 10, 64, 64).contains(p) ? 0xFF000000u : 0xFFFFFFFFu)
            << p.x() << "," << p.y();

    const QStringList fitted, at100 = {"--region", "32690,32640,1920x128"};
    for (const QStringList& options : {fitted, at100}) {
        SCOPED_TRACE(options.isEmpty() ? "fitted" : "at 100 %");
        const auto results =
            testing::probePictures(dir.path(), {"small.jpg", "giga.png"}, 10, 60000, options);
        const testing::ProbeResult small = results.value("small.jpg"),
                                   giga = results.value("giga.png");
        ASSERT_EQ(giga.kind, testing::ProbeResult::Loaded)
            << testing::kindName(giga.kind) << " " << giga.error;
        EXPECT_EQ(giga.size, size);
        if (!options.isEmpty()) EXPECT_EQ(giga.pixels, QSize(78, 128));
        EXPECT_LE(giga.peakRssKiB - small.peakRssKiB, 64 * 1024);
        std::printf("gigapixel PNG %s: %ld KiB above the small JPEG\n",
                    options.isEmpty() ? "fitted" : "at 100 %", giga.peakRssKiB - small.peakRssKiB);
    }
}

}  // namespace
}  // namespace quorvane
