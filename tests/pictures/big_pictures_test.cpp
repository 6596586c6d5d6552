// Pictures far larger than any screen are shown fitted, in the main window and in the full view,
// with about the memory a small photo takes: the rows stream through the downscaler. Measured in
// a child process, as the program runs.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>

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

// Gigapixel pictures in streamed formats open fitted and decode a part at 100 % anywhere, even
// at their far corner, in bounded memory. White but for a black square at a known place, so
// that they are quick to write and to read.
TEST(BigPicturesTest, GigapixelPngAndJpegAreFittedAndShownAt100PercentAnywhereInBoundedMemory) {
    QTemporaryDir dir;
    ASSERT_TRUE(testing::writePicture(dir.filePath("small.jpg"), testing::makeTestImage({640, 480}),
                                      "jpg"));
    const QSize size(32768, 32768);
    const QRect mark(32696, 32648, 64, 64);  // whole 8 x 8 blocks
    ASSERT_TRUE(
        testing::writePlainPng(dir.filePath("giga.png"), size, qRgb(255, 255, 255), {mark}));
    ASSERT_TRUE(testing::writePlainJpeg(dir.filePath("giga.jpg"), size, 255, mark));

    // The corner, with the square 10 pixels in from its top-left.
    const QRect corner(mark.topLeft() - QPoint(10, 10), QSize(72, 118));
    for (const char* name : {"giga.png", "giga.jpg"}) {
        SCOPED_TRACE(name);
        Picture picture = picture_loader::open(dir.filePath(name));
        ASSERT_EQ(picture.size, size);
        picture_loader::decodeRegion(picture, corner, corner.size());
        ASSERT_EQ(picture.pixels.size(), corner.size());
        for (const QPoint p : {QPoint(9, 9), QPoint(10, 10), QPoint(71, 73), QPoint(71, 74)})
            EXPECT_EQ(qGreen(picture.pixels.pixel(p)) > 128, !QRect(10, 10, 64, 64).contains(p))
                << p.x() << "," << p.y();
    }

    const QStringList fitted, at100 = {"--region", "32690,32640,1920x128"};
    for (const QStringList& options : {fitted, at100}) {
        const auto results = testing::probePictures(
            dir.path(), {"small.jpg", "giga.png", "giga.jpg"}, 10, 60000, options);
        for (const char* name : {"giga.png", "giga.jpg"}) {
            SCOPED_TRACE(std::string(name) + (options.isEmpty() ? " fitted" : " at 100 %"));
            const testing::ProbeResult giga = results.value(name);
            ASSERT_EQ(giga.kind, testing::ProbeResult::Loaded)
                << testing::kindName(giga.kind) << " " << giga.error;
            EXPECT_EQ(giga.size, size);
            if (!options.isEmpty()) EXPECT_EQ(giga.pixels, QSize(78, 128));
            const long above = giga.peakRssKiB - results.value("small.jpg").peakRssKiB;
            EXPECT_LE(above, 64 * 1024);
            std::printf("gigapixel %s %s: %ld KiB above the small JPEG\n", name,
                        options.isEmpty() ? "fitted" : "at 100 %", above);
        }
    }
    // As the windows load them, in the decoding workers, which take longer than for a small
    // picture before they count as hung.
    const auto inWorkers = testing::probePictures(dir.path(), {"giga.png", "giga.jpg"}, 10, 60000,
                                                  {}, testing::Decoding::InWorkers);
    for (const char* name : {"giga.png", "giga.jpg"})
        EXPECT_EQ(inWorkers.value(name).kind, testing::ProbeResult::Loaded) << name;
}

}  // namespace
}  // namespace quorvane
