// The TIFF backend on deep and unusual samples written here with libtiff: integers of 1 to 16
// bits, signed integers, 16- and 32-bit floats with and without the floating-point predictor and
// a sample range, planes, tiles, alpha and ignored extra samples, min-is-white and palettes. Each
// is compared, whole and fitted small, with the levels the test computes from the samples it
// wrote.
#include <gtest/gtest.h>
#include <qfloat16.h>
#include <tiffio.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtNumeric>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "pictures/backend_checks.h"
#include "pictures/core/backends.h"
#include "platform/errors.h"

namespace quorvane::pictures {
namespace {

using namespace testing;

// One row of the test table, filled by position. deepTiff writes the file from it and
// expectedPicture computes the levels from it, so a new field has to be honoured in both.
// `samples` counts the extra sample too: RGB with alpha has 4.
struct DeepLayout {
    const char* name;
    int bits;
    int format = SAMPLEFORMAT_UINT;
    int photometric = PHOTOMETRIC_MINISBLACK;
    int samples = 1;
    int extra = -1;  // the type of the one extra sample, or none
    bool planar = false;
    int tile = 0;  // 0: strips of 7 rows
    int predictor = PREDICTOR_NONE;
    // Equal values, as in the default, mean that no range tags are written. expectedLevel applies
    // the range to float colours alone.
    double low = 0, high = 0;  // SMinSampleValue and SMaxSampleValue when they differ
    int tolerance = 0;         // libtiff's own converter premultiplies with other rounding
};

bool isFloat(const DeepLayout& layout) { return layout.format == SAMPLEFORMAT_IEEEFP; }

// The value of sample c of pixel (x, y): integers over their whole range, floats from -0.2 to
// 1.25 in steps that both float sizes hold exactly.
uint32_t integerSample(int x, int y, int c, int bits) {
    const uint32_t v =
        (uint32_t(x) * 2311u + uint32_t(y) * 977u + uint32_t(c) * 40503u) ^ (uint32_t(x * y) * 7u);
    // The unsigned products may wrap without harm; the mask then keeps the low bits. At 12 bits
    // pixel (1, 0) gives 2311. The shift needs fewer than 32 bits, and integer layouts here have
    // at most 16.
    return v & ((uint32_t(1) << bits) - 1);
}
// The numerator runs from -100 to 639, so the values go from about -0.195 to 1.248 and reach both
// ends where levels are clamped. Numerators this small over 512 fit the 11 significant bits of a
// half float, so expectedLevel can use this value for both float sizes.
float floatSample(int x, int y, int c) {
    return float((x * 37 + y * 11 + c * 101) % 740 - 100) / 512;
}

// The sample as the file stores it.
uint32_t rawSample(const DeepLayout& layout, int x, int y, int c) {
    if (!isFloat(layout)) return integerSample(x, y, c, layout.bits);
    const float value = floatSample(x, y, c);
    // The bit pattern is copied, not converted: packed works on integers and writes these bits as
    // they are.
    if (layout.bits == 16) {
        const qfloat16 half(value);
        uint16_t bits = 0;
        std::memcpy(&bits, &half, 2);
        return bits;
    }
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// TIFF palettes hold 16-bit levels. The offset of 20000 per channel makes red, green and blue
// differ, so channels in the wrong order are noticed.
uint16_t paletteEntry(int index, int channel) {
    return uint16_t((index * 9173 + channel * 20000) % 65536);
}

// The level 0..255 the sample is to be shown at.
int expectedLevel(const DeepLayout& layout, int x, int y, int c, bool alpha) {
    if (isFloat(layout)) {
        // A sample range stretches the colours but not alpha, which keeps 0 to 1 even in a file
        // with the range tags.
        const bool ranged = layout.low < layout.high && !alpha;
        const double low = ranged ? layout.low : 0, high = ranged ? layout.high : 1;
        // With the range -0.5 to 1.5 the first sample, -100 / 512, gives t = 0.152 and level 39;
        // without a range it is below 0 and shown as 0.
        const double t = (double(floatSample(x, y, c)) - low) / (high - low);
        return t <= 0 ? 0 : t >= 1 ? 255 : int(std::lround(t * 255));
    }
    const uint32_t top = (uint32_t(1) << layout.bits) - 1;
    uint32_t v = integerSample(x, y, c, layout.bits);
    if (layout.format == SAMPLEFORMAT_INT) {  // shifted by half the range: -2^(n-1) is black
        // At 8 bits 0x80 is -128 and becomes 0, 0x00 becomes 128 and 0x7F becomes 255.
        const int64_t signedValue = v > top / 2 ? int64_t(v) - top - 1 : int64_t(v);
        v = uint32_t(signedValue + (top + 1) / 2);
    }
    // Adding half of `top` rounds to the nearest level: 2311 at 12 bits is 143.9 and gives 144.
    return int((v * 255 + top / 2) / top);
}

QImage expectedPicture(const DeepLayout& layout, QSize size) {
    // Only unassociated alpha makes the picture translucent. An extra sample of unspecified type
    // is written to the file but must leave no trace here.
    const bool alpha = layout.extra == EXTRASAMPLE_UNASSALPHA;
    QImage image(size, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // Alpha follows the colour samples, so it is sample 3 after RGB and sample 1 after grey.
    const int alphaSample = layout.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            auto level = [&](int c) { return expectedLevel(layout, x, y, c, false); };
            QRgb p = qRgb(level(0), level(0), level(0));
            if (layout.photometric == PHOTOMETRIC_MINISWHITE)
                p = qRgb(255 - level(0), 255 - level(0), 255 - level(0));
            if (layout.photometric == PHOTOMETRIC_RGB) p = qRgb(level(0), level(1), level(2));
            if (layout.photometric == PHOTOMETRIC_PALETTE) {
                // The sample is a position in the palette and is not scaled to a level. Only the
                // 16-bit entry is, rounded to the nearest: 20000 gives 78.
                const int index = int(integerSample(x, y, 0, layout.bits));
                auto cvt = [&](int channel) {
                    return int((uint32_t(paletteEntry(index, channel)) * 255 + 32767) / 65535);
                };
                p = qRgb(cvt(0), cvt(1), cvt(2));
            }
            if (alpha)
                p = qPremultiply(qRgba(qRed(p), qGreen(p), qBlue(p),
                                       expectedLevel(layout, x, y, alphaSample, true)));
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = p;
        }
    return image;
}

// Samples packed as libtiff takes them: 16 and 32 bits in the machine's order, others from the
// high bit.
std::vector<uint8_t> packed(const std::vector<uint32_t>& samples, int bits) {
    std::vector<uint8_t> bytes((samples.size() * size_t(bits) + 7) / 8);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Whole 16- and 32-bit samples are copied in memory order. The bit loop below would store
        // them high byte first, which is wrong on a little-endian machine.
        if (bits == 16) {
            const auto v = uint16_t(samples[i]);
            std::memcpy(bytes.data() + i * 2, &v, 2);
        } else if (bits == 32) {
            std::memcpy(bytes.data() + i * 4, &samples[i], 4);
        } else {
            // Samples of 3, 10, 12 or 14 bits can span bytes, so they are placed bit by bit. The
            // 3-bit samples 5 and 3 give 101 011 and then zeros, the byte 0xAC. The buffer starts
            // as zeros, so only set bits need writing.
            for (int b = 0; b < bits; ++b)
                if (samples[i] >> (bits - 1 - b) & 1) {
                    const size_t bit = i * size_t(bits) + size_t(b);
                    bytes[bit / 8] |= uint8_t(0x80 >> (bit % 8));
                }
        }
    }
    return bytes;
}

QByteArray deepTiff(const DeepLayout& layout, QSize size) {
    QTemporaryDir dir;
    const QString path = dir.filePath("deep.tif");
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "w");
    const int width = size.width(), height = size.height();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, layout.format);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 layout.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    // The predictor belongs to the codec, so its tag can be set only once the compression is
    // known.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    if (layout.predictor != PREDICTOR_NONE) TIFFSetField(tiff, TIFFTAG_PREDICTOR, layout.predictor);
    if (layout.extra >= 0) {
        const auto extra = uint16_t(layout.extra);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (layout.low < layout.high) {
        TIFFSetField(tiff, TIFFTAG_SMINSAMPLEVALUE, layout.low);
        TIFFSetField(tiff, TIFFTAG_SMAXSAMPLEVALUE, layout.high);
    }
    if (layout.photometric == PHOTOMETRIC_PALETTE) {
        // libtiff reads 1 << bits entries per channel, 8 for the 3-bit palette, and takes that
        // number from the bits per sample set above.
        std::vector<uint16_t> map[3];
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 1 << layout.bits; ++i) map[c].push_back(paletteEntry(i, c));
        TIFFSetField(tiff, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    }
    // One row of `columns` pixels from (x0, y) of one plane, or of all samples; zero past the
    // picture's edge.
    auto row = [&](int x0, int y, int columns, int plane) {
        std::vector<uint32_t> samples;
        for (int x = x0; x < x0 + columns; ++x)
            for (int c = 0; c < layout.samples; ++c)
                if (!layout.planar || c == plane)
                    samples.push_back(x < width && y < height ? rawSample(layout, x, y, c) : 0);
        return packed(samples, layout.bits);
    };
    // Interleaved samples are written as a single plane 0. Separate planes are written one after
    // the other, each from top to bottom.
    const int planes = layout.planar ? layout.samples : 1;
    if (layout.tile) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.tile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.tile);
        for (int plane = 0; plane < planes; ++plane)
            for (int ty = 0; ty < height; ty += layout.tile)
                for (int tx = 0; tx < width; tx += layout.tile) {
                    std::vector<uint8_t> data;
                    // Rows and columns past the edge come back from `row` as zeros, so the tile
                    // always has its full size. At 45 x 37 with tiles of 16 the last one has 13
                    // real columns and 5 real rows.
                    for (int y = ty; y < ty + layout.tile; ++y) {
                        const auto bytes = row(tx, y, layout.tile, plane);
                        data.insert(data.end(), bytes.begin(), bytes.end());
                    }
                    TIFFWriteTile(tiff, data.data(), uint32_t(tx), uint32_t(ty), 0,
                                  uint16_t(plane));
                }
    } else {
        // 37 rows make six strips, the last of 2 rows.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 7);
        for (int plane = 0; plane < planes; ++plane)
            for (int y = 0; y < height; ++y)
                TIFFWriteScanline(tiff, row(0, y, width, plane).data(), uint32_t(y),
                                  uint16_t(plane));
    }
    TIFFClose(tiff);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The expected picture is computed from the sample formulas, not by reading the file back, so the
// backend is checked against the values that were written. The layout with a tolerance of 1 is the
// 16-bit one with alpha; the others must match exactly.
TEST(TiffDeepTest, DeepSignedFloatAndExtraSamplesShowTheirLevelsWholeClippedAndFitted) {
    constexpr int kFloat = SAMPLEFORMAT_IEEEFP, kSigned = SAMPLEFORMAT_INT,
                  kGrey = PHOTOMETRIC_MINISBLACK, kRgb = PHOTOMETRIC_RGB,
                  kUnassociated = EXTRASAMPLE_UNASSALPHA, kFp = PREDICTOR_FLOATINGPOINT;
    const DeepLayout layouts[] = {
        {"12-bit grey, strips", 12},
        {"12-bit RGB, tiles", 12, SAMPLEFORMAT_UINT, kRgb, 3, -1, false, 16},
        {"14-bit grey, tiles", 14, SAMPLEFORMAT_UINT, kGrey, 1, -1, false, 16},
        {"10-bit RGB, planar strips", 10, SAMPLEFORMAT_UINT, kRgb, 3, -1, true},
        {"10-bit RGB and alpha, planar tiles", 10, SAMPLEFORMAT_UINT, kRgb, 4, kUnassociated, true,
         16},
        {"12-bit grey and an extra sample that is not alpha", 12, SAMPLEFORMAT_UINT, kGrey, 2,
         EXTRASAMPLE_UNSPECIFIED},
        {"3-bit palette", 3, SAMPLEFORMAT_UINT, PHOTOMETRIC_PALETTE},
        {"signed 16-bit grey", 16, kSigned},
        {"signed 16-bit grey, planar tiles", 16, kSigned, kGrey, 1, -1, true, 16},
        {"signed 8-bit RGB", 8, kSigned, kRgb, 3},
        {"16-bit float grey", 16, kFloat},
        {"16-bit float grey, predictor 3", 16, kFloat, kGrey, 1, -1, false, 0, kFp},
        {"16-bit float grey, sample range", 16, kFloat, kGrey, 1, -1, false, 0, PREDICTOR_NONE,
         -0.5, 1.5},
        {"32-bit float RGB", 32, kFloat, kRgb, 3},
        {"32-bit float RGB, predictor 3, tiles", 32, kFloat, kRgb, 3, -1, false, 16, kFp},
        {"32-bit float grey, predictor 3, sample range", 32, kFloat, kGrey, 1, -1, false, 0, kFp,
         -0.25, 1.75},
        {"32-bit float RGB and alpha, sample range", 32, kFloat, kRgb, 4, kUnassociated, false, 0,
         PREDICTOR_NONE, 0.25, 0.75},
        {"1-bit min-is-white", 1, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISWHITE},
        {"16-bit RGBA, unassociated alpha", 16, SAMPLEFORMAT_UINT, kRgb, 4, kUnassociated, false, 0,
         PREDICTOR_NONE, 0, 0, 1},
    };
    const QSize size(45, 37);
    // Columns 17 to 38 and rows 9 to 33 cross the tile borders at 32 and the strip borders at 14,
    // 21 and 28.
    const QRect clip(17, 9, 22, 25);  // across tile and strip borders, from an odd column
    for (const DeepLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const QByteArray bytes = deepTiff(layout, size);
        const QImage expected = expectedPicture(layout, size);
        const QImage whole = decodeBytes(tiffBackend(), bytes);
        EXPECT_EQ(whole.format(), expected.format());
        EXPECT_LE(maxDifference(whole, expected), layout.tolerance);
        EXPECT_LE(maxDifference(decodeBytes(tiffBackend(), bytes, {}, clip), expected.copy(clip)),
                  layout.tolerance);
        const QImage small = decodeBytes(tiffBackend(), bytes, fitted(size, QSize(19, 19)));
        // The comparison below needs the right size, so a wrong one ends the test here.
        ASSERT_EQ(small.size(), fitted(size, QSize(19, 19)));
        EXPECT_LT(rmsFromAreaAverage(small, expected), 0.6);
    }
}

// The TIFF with the compressed data of strip `strip` overwritten, so that it cannot be decoded.
QByteArray withStripDamaged(QByteArray tiff, int strip) {
    QTemporaryDir dir;
    QFile file(dir.filePath("deep.tif"));
    file.open(QIODevice::WriteOnly);
    file.write(tiff);
    file.close();
    TIFF* reader = TIFFOpen(file.fileName().toLocal8Bit().constData(), "r");
    uint64_t* offsets = nullptr;
    TIFFGetField(reader, TIFFTAG_STRIPOFFSETS, &offsets);
    // The array belongs to the open TIFF handle and is gone after TIFFClose, so the offset is
    // copied out first.
    const auto at = qsizetype(offsets[strip]);
    TIFFClose(reader);
    // Bytes of 0xFF are no valid start of a zlib stream, so decoding fails at the first byte of
    // the strip. The length of the file stays the same and the other strips keep their places.
    for (qsizetype i = at; i < at + 8; ++i) tiff[i] = char(0xFF);
    return tiff;
}

TEST(TiffDeepTest, DamagedStripShowsTheStripsBeforeItOr481WithoutAny) {
    const DeepLayout layout{"12-bit grey", 12};
    const QSize size(45, 37);
    const QByteArray bytes = deepTiff(layout, size);
    const QImage expected = expectedPicture(layout, size);

    // Strip 3 starts at row 3 * 7 = 21, so 21 rows remain and 16 are black. The strips after it
    // are intact in the file, but decoding stops at the first one that fails.
    const QImage shown = decodeBytes(tiffBackend(), withStripDamaged(bytes, 3));
    ASSERT_EQ(shown.size(), size);
    EXPECT_EQ(maxDifference(shown.copy(0, 0, 45, 21), expected.copy(0, 0, 45, 21)), 0);
    QImage black(45, 16, QImage::Format_RGB32);
    black.fill(Qt::black);
    EXPECT_EQ(shown.copy(0, 21, 45, 16), black) << "the damaged strip and those after it";

    // With the first strip damaged there is no row to show, and the decode fails as a whole
    // instead of giving a black picture.
    EXPECT_EQ(errorOf([&] { decodeBytes(tiffBackend(), withStripDamaged(bytes, 0)); }),
              err::kInvalidPicture);
}

}  // namespace
}  // namespace quorvane::pictures
