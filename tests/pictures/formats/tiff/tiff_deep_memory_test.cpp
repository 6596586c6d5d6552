// A large 12-bit TIFF, 8000 x 8000 written strip by strip, shown fitted in the main window and in
// the full view: its strips stream through the sample converter into the shown size, so a child
// process showing it peaks within 24 MB of one showing a 640 x 480 JPEG.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "pictures/probe_runner.h"
#include "support/sanitizers.h"
#include "support/test_pictures.h"

namespace quorvane {
namespace {

// Packs and writes one strip at a time, so the unpacked picture is never held whole. At 8000
// pixels a row takes 12000 bytes and a strip 192000. Returns false when the file cannot be opened
// or a strip cannot be written.
bool writeTwelveBitTiff(const QString& path, QSize size) {
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tiff) return false;
    constexpr int kRowsPerStrip = 16;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, size.width());
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, size.height());
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 12);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // This setting belongs to the deflate codec, so it must follow the compression tag. Level 1
    // favours speed over size.
    TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 1);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
    // Two pixels in three bytes: broad bands, every row different.
    const size_t rowBytes = (size_t(size.width()) * 12 + 7) / 8;
    std::vector<uint8_t> strip(rowBytes * kRowsPerStrip);
    for (int top = 0, index = 0; top < size.height(); top += kRowsPerStrip, ++index) {
        const int rows = std::min(kRowsPerStrip, size.height() - top);
        // Both branches below OR bits into a byte, so bits left from the previous strip would mix
        // into this one.
        std::fill(strip.begin(), strip.end(), 0);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < size.width(); ++x) {
                // The value steps by 293 every 97 columns and every 61 rows, wraps at 4096 and has
                // a ripple of 0 to 6 on top. Column 100 of row 61 gives (1 + 1) * 293 + 2 = 588,
                // or 0x24C.
                const uint32_t v = uint32_t((x / 97 + (top + y) / 61) * 293 + x % 7) & 0xFFF;
                const size_t bit = size_t(x) * 12;
                uint8_t* at = strip.data() + size_t(y) * rowBytes + bit / 8;
                // Even columns start on a byte, odd ones in the middle of one. 0x24C followed by
                // 0x24D is stored as 24 C2 4D.
                if (bit % 8 == 0) {
                    at[0] = uint8_t(v >> 4), at[1] |= uint8_t((v & 0xF) << 4);
                } else {
                    at[0] |= uint8_t(v >> 8), at[1] = uint8_t(v);
                }
            }
        if (TIFFWriteEncodedStrip(tiff, uint32_t(index), strip.data(),
                                  tmsize_t(rowBytes * size_t(rows))) < 0)
            return false;
    }
    TIFFClose(tiff);
    return true;
}

// Comparing with a small JPEG takes out the memory a child process needs anyway. The samples alone
// are 96 MB unpacked, so a decoder that held the whole picture would go far over the limit.
TEST(TiffDeepMemory, TwelveBitTiffOf8000SquareFittedInBothViewsPeaksWithin24MbOfA640x480Jpeg) {
    if (testing::kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory distorts it";
    QTemporaryDir dir;
    ASSERT_TRUE(quorvane::testing::writePicture(
        dir.filePath("small.jpg"), quorvane::testing::makeTestImage({640, 480}), "jpg"));
    ASSERT_TRUE(writeTwelveBitTiff(dir.filePath("deep.tif"), QSize(8000, 8000)));
    const QStringList mainWindow, fullView = {"--within", "1017x567"};
    for (const QStringList& options : {mainWindow, fullView}) {
        SCOPED_TRACE(options.isEmpty() ? "main window" : "full view");
        const auto results = quorvane::testing::probePictures(dir.path(), {"small.jpg", "deep.tif"},
                                                              10, 120000, options);
        ASSERT_EQ(results.value("small.jpg").kind, quorvane::testing::ProbeResult::Loaded);
        const auto deep = results.value("deep.tif");
        ASSERT_EQ(deep.kind, quorvane::testing::ProbeResult::Loaded);
        EXPECT_EQ(deep.size, QSize(8000, 8000));
        // A tiny or empty picture would use little memory and pass the limit below without proving
        // anything.
        EXPECT_GT(deep.pixels.width(), 100);
        const long above = deep.peakRssKiB - results.value("small.jpg").peakRssKiB;
        EXPECT_LE(above, 24 * 1024);
        // Printed on success too, so the log shows how much room is left.
        std::printf("%s: %ld KiB above the JPEG\n", options.isEmpty() ? "main window" : "full view",
                    above);
    }
}

}  // namespace
}  // namespace quorvane
