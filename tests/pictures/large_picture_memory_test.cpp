// Large TIFF, WebP and GIF pictures, and interlaced GIF and PNG ones, shown fitted in the main
// window and in the full view: the loader streams their rows into the shown size, in whatever
// order the file stores them, so a child process showing them peaks within 24 MB of one showing a
// 640 x 480 JPEG. The files are written here row by row (the WebP from planes in memory).
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "pictures/probe_runner.h"
#include "support/sanitizers.h"
#include "support/streamed_pictures.h"
#include "support/test_pictures.h"

namespace quorvane {
namespace {

// Broad bands and fine detail: compresses well, but every row differs.
uint8_t level(int x, int y) { return uint8_t((x / 97 + y / 61) * 37 + (x ^ y) % 5); }

bool writeTiff(const QString& path, QSize size) {
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tiff) return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, size.width());
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, size.height());
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 1);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<uint8_t> row(size_t(size.width()) * 3);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const uint8_t v = level(x, y);
            row[size_t(x) * 3] = v, row[size_t(x) * 3 + 1] = uint8_t(255 - v),
                            row[size_t(x) * 3 + 2] = 90;
        }
        if (TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) < 0) return false;
    }
    TIFFClose(tiff);
    return true;
}

bool writeGif(const QString& path, QSize size) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.toLocal8Bit().constData(), false, &error);
    if (!gif) return false;
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {GifByteType(i), GifByteType(255 - i), 90};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool ok = EGifPutScreenDesc(gif, size.width(), size.height(), 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, size.width(), size.height(), false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(size_t(size.width()));
    for (int y = 0; ok && y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) row[size_t(x)] = level(x, y);
        ok = EGifPutLine(gif, row.data(), size.width()) == GIF_OK;
    }
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    return ok;
}

bool writeWebp(const QString& path, QSize size) {
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, 50) || !WebPPictureInit(&picture))
        return false;
    config.method = 0;
    // Up to a million macroblocks: their modes must fit libwebp's first partition (512 KB),
    // so the picture is broad squares.
    config.segments = 1;
    config.partition_limit = 100;
    picture.width = size.width();
    picture.height = size.height();
    if (!WebPPictureAlloc(&picture)) return false;  // Y, U and V planes
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.y[size_t(y) * picture.y_stride + x] = uint8_t((x / 1024 + y / 1024) * 16);
    for (int y = 0; y < (size.height() + 1) / 2; ++y)
        for (int x = 0; x < (size.width() + 1) / 2; ++x) {
            picture.u[size_t(y) * picture.uv_stride + x] = 128;
            picture.v[size_t(y) * picture.uv_stride + x] = 110;
        }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool ok = WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    QFile file(path);
    const bool written = ok && file.open(QIODevice::WriteOnly) &&
                         file.write(reinterpret_cast<const char*>(writer.mem),
                                    qint64(writer.size)) == qint64(writer.size);
    WebPMemoryWriterClear(&writer);
    return written;
}

// Shows the JPEG and then each file in a child, once per view, and holds each to the JPEG's peak
// plus 24 MB.
void expectWithin24MbOfTheJpeg(const QTemporaryDir& dir, const QStringList& files) {
    const QStringList mainWindow, fullView = {"--within", "1017x567"};
    for (const QStringList& options : {mainWindow, fullView}) {
        SCOPED_TRACE(options.isEmpty() ? "main window" : "full view");
        const auto results = quorvane::testing::probePictures(
            dir.path(), QStringList{"small.jpg"} + files, 10, 120000, options);
        ASSERT_EQ(results.value("small.jpg").kind, quorvane::testing::ProbeResult::Loaded);
        const long baseline = results.value("small.jpg").peakRssKiB;
        for (const QString& file : files) {
            const auto result = results.value(file);
            ASSERT_EQ(result.kind, quorvane::testing::ProbeResult::Loaded) << qPrintable(file);
            EXPECT_GT(result.pixels.width(), 100) << qPrintable(file);
            EXPECT_LE(result.peakRssKiB - baseline, 24 * 1024) << qPrintable(file);
            std::printf("%s %s: %ld KiB above the JPEG\n",
                        options.isEmpty() ? "main window" : "full view", qPrintable(file),
                        result.peakRssKiB - baseline);
        }
    }
}

TEST(LargePictureMemory, TiffWebpAndGifOf16000SquareFittedInBothViewsPeakWithin24MbOfA640x480Jpeg) {
    if (testing::kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory distorts it";
    QTemporaryDir dir;
    ASSERT_TRUE(quorvane::testing::writePicture(
        dir.filePath("small.jpg"), quorvane::testing::makeTestImage({640, 480}), "jpg"));
    QStringList files;
    for (const QSize size : {QSize(16000, 16000)}) {  // the largest the header limits let in
        const QString stem = QString("%1x%2").arg(size.width()).arg(size.height());
        ASSERT_TRUE(writeTiff(dir.filePath(stem + ".tif"), size));
        ASSERT_TRUE(writeWebp(dir.filePath(stem + ".webp"), size));
        ASSERT_TRUE(writeGif(dir.filePath(stem + ".gif"), size));
        files << stem + ".tif" << stem + ".webp" << stem + ".gif";
    }

    expectWithin24MbOfTheJpeg(dir, files);
}

TEST(LargePictureMemory, InterlacedGifAndAdam7PngOf6000x9000PeakWithin24MbOfA640x480Jpeg) {
    if (testing::kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory distorts it";
    QTemporaryDir dir;
    ASSERT_TRUE(quorvane::testing::writePicture(
        dir.filePath("small.jpg"), quorvane::testing::makeTestImage({640, 480}), "jpg"));
    const QSize size(6000, 9000);
    const auto rows = [](int y, QRgb* row) {
        for (int x = 0; x < 6000; ++x) {
            const uint8_t v = level(x, y);
            row[x] = qRgb(v, 255 - v, 90);
        }
    };
    ASSERT_TRUE(quorvane::testing::writeGreyGif(dir.filePath("interlaced.gif"), size, rows, true));
    quorvane::testing::PngOptions adam7;
    adam7.interlaced = true;
    adam7.compression = 1;
    ASSERT_TRUE(quorvane::testing::writePng(dir.filePath("adam7.png"), size, rows, adam7));
    expectWithin24MbOfTheJpeg(dir, {"interlaced.gif", "adam7.png"});
}

}  // namespace
}  // namespace quorvane
