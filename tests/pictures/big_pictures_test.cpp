// Pictures far larger than any screen are shown fitted, in the main window and in the full view,
// with about the memory a small photo takes: the rows stream through the downscaler. Measured in
// a child process, as the program runs.
#include <gtest/gtest.h>

#include <QTemporaryDir>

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

}  // namespace
}  // namespace quorvane
