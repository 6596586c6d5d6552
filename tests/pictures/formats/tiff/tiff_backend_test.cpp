// The TIFF backend on files written here with libtiff: strips and tiles, clips across them,
// alpha, the orientation and colour profile tags, truncated files, and the quality of the
// picture made smaller while it streams.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <vector>

#include "pictures/backend_checks.h"
#include "pictures/core/backends.h"
#include "pictures/picture_loader.h"
#include "platform/errors.h"

namespace quorvane::pictures {
namespace {

using namespace testing;

// The tests fill this by position, so the order of the fields matters. tiffBytes writes tiles when
// `tile` is not zero and reads `rowsPerStrip` only when it is zero. `name` goes into the trace
// that tells which layout failed.
struct TiffLayout {
    const char* name;
    int rowsPerStrip = 16;  // 0: tiled
    int tile = 0;
    int compression = COMPRESSION_LZW;
    bool alpha = false;  // unassociated alpha, as most writers store it
};

// The defaults give an upright picture without a colour profile; tiffBytes leaves the profile tag
// out when `icc` is empty.
struct TiffTags {
    int orientation = ORIENTATION_TOPLEFT;
    QByteArray icc;
};

// The image as an 8-bit RGB or RGBA TIFF.
QByteArray tiffBytes(const QImage& image, const TiffLayout& layout, const TiffTags& tags = {}) {
    // libtiff writes to a path here, so the picture passes through a temporary file. The bytes are
    // read back before the function returns, and `file`, declared after `dir`, is destroyed and so
    // closed before the directory is removed.
    QTemporaryDir dir;
    const QString path = dir.filePath("picture.tif");
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "w");
    const int width = image.width(), height = image.height(), channels = layout.alpha ? 4 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, tags.orientation);
    // An RGB picture with a fourth sample needs this tag to say what that sample is. libtiff takes
    // a count and a pointer to 16-bit values.
    if (layout.alpha) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (!tags.icc.isEmpty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(tags.icc.size()), tags.icc.constData());
    // ARGB32 holds colours that are not multiplied by alpha, as the unassociated alpha tag
    // promises. Samples taken from a premultiplied image would come out too dark where the picture
    // is translucent.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    auto sample = [&](int x, int y, int c) {
        const QRgb p = reinterpret_cast<const QRgb*>(source.constScanLine(y))[x];
        return uint8_t(c == 0 ? qRed(p) : c == 1 ? qGreen(p) : c == 2 ? qBlue(p) : qAlpha(p));
    };
    if (layout.tile) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.tile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.tile);
        std::vector<uint8_t> tile(size_t(layout.tile) * layout.tile * channels);
        for (int ty = 0; ty < height; ty += layout.tile)
            for (int tx = 0; tx < width; tx += layout.tile) {
                // Tiles at the right and bottom edges are still written at full size. With tiles
                // of 64 and a width of 203 the last column of tiles starts at 192 and has 11 real
                // columns; the other 53 would keep samples of the previous tile if the buffer were
                // not cleared.
                std::fill(tile.begin(), tile.end(), 0);
                for (int y = ty; y < std::min(height, ty + layout.tile); ++y)
                    for (int x = tx; x < std::min(width, tx + layout.tile); ++x)
                        for (int c = 0; c < channels; ++c)
                            tile[(size_t(y - ty) * layout.tile + (x - tx)) * channels + c] =
                                sample(x, y, c);
                TIFFWriteTile(tiff, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0);
            }
    } else {
        // A value above the height, such as 1 << 30, puts the whole picture into one strip. With
        // 16 rows per strip a height of 150 gives ten strips, the last of 6 rows.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip);
        std::vector<uint8_t> row(size_t(width) * channels);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c) row[size_t(x) * channels + c] = sample(x, y, c);
            // Rows go in from top to bottom, because a compressed strip can only be written in
            // sequence.
            TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
        }
    }
    // Closing writes out the last data and the directory, so the file must not be read back before
    // this.
    TIFFClose(tiff);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A picture with translucent parts: opaque where x + y is small, fading out to the far corner.
QImage translucent(QSize size) {
    QImage image = photoLike(size).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The colour bits stay and only alpha is replaced. In a 203 x 150 picture it falls from
        // 255 at the first pixel to 255 - 351 * 255 / 353 = 2 at the last; x + y stays below width
        // + height, so no pixel becomes fully transparent.
        for (int x = 0; x < size.width(); ++x)
            line[x] = (line[x] & 0x00FFFFFF) |
                      uint32_t(255 - (x + y) * 255 / (size.width() + size.height())) << 24;
    }
    return image;
}

// Each layout is written once and decoded four times: whole, through two clips at full size, and
// through a clip while being made smaller. The first three are compared with the source pixel by
// pixel, the last with an area average of the clipped source.
TEST(TiffBackendTest, StripsAndTilesDecodeExactlyWholeAndClippedAndAverageWhenScaled) {
    const TiffLayout layouts[] = {
        {"strips of 16 rows, LZW"},
        {"one strip, uncompressed", 1 << 30, 0, COMPRESSION_NONE},
        {"tiles of 64, deflate", 0, 64, COMPRESSION_ADOBE_DEFLATE},
        {"tiles of 32 with alpha", 0, 32, COMPRESSION_LZW, true},
        {"strips of 7 rows with alpha", 7, 0, COMPRESSION_NONE, true},
    };
    // Neither side is a multiple of the tile sizes, and the height is not a multiple of 16 or 7
    // rows, so the last tiles and strips are partly filled.
    const QSize size(203, 150);
    // Odd corners, across strip and tile borders; and out to the right and bottom edges, through
    // the last tiles, which the picture's edge cuts.
    const QRect clip(37, 45, 121, 80), corner(70, 100, 133, 50);
    for (const TiffLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const QImage source = layout.alpha ? translucent(size) : photoLike(size);
        const QByteArray bytes = tiffBytes(source, layout);
        const QImage whole = decodeBytes(tiffBackend(), bytes);
        // The format is checked apart from the pixels: a picture with alpha has to come
        // premultiplied, one without it as plain RGB32.
        EXPECT_EQ(whole.format(),
                  layout.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        // libtiff and Qt premultiply with different rounding.
        const int rounding = layout.alpha ? 1 : 0;
        EXPECT_LE(maxDifference(whole, source), rounding);
        EXPECT_LE(maxDifference(decodeBytes(tiffBackend(), bytes, {}, clip), source.copy(clip)),
                  rounding);
        EXPECT_LE(maxDifference(decodeBytes(tiffBackend(), bytes, {}, corner), source.copy(corner)),
                  rounding);
        // The clip of 121 x 80 shrinks by about 2.42 each way, so output pixels cover fractions of
        // source pixels and the weights at their borders count.
        const QImage scaled = decodeBytes(tiffBackend(), bytes, QSize(50, 33), clip);
        ASSERT_EQ(scaled.size(), QSize(50, 33));
        // Rounding to whole levels alone costs about 0.29 RMS, so the limit leaves little room for
        // wrong weights.
        EXPECT_LT(rmsFromAreaAverage(scaled, source.copy(clip)), 0.6);
    }
}

// A grey or RGB TIFF of `bits`-bit samples taken from the picture's 8-bit ones, min-is-black,
// in uncompressed strips of 5 rows or in LZW tiles of `tile` (libtiff 4.5 reads uncompressed
// tiles only when their size is a multiple of 1 KiB, unless it maps the file).
QByteArray samplesTiff(const QImage& image, int bits, int channels, int tile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("picture.tif");
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "w");
    const int width = image.width(), height = image.height();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, tile ? COMPRESSION_LZW : COMPRESSION_NONE);
    // Samples of `columns` pixels from (x0, y), packed from the high bit as TIFF stores them.
    auto pack = [&](int x0, int y, int columns) {
        // Each row is rounded up to whole bytes: 203 pixels of 1 bit take 26 bytes, and the 5
        // spare bits stay zero. Pixels past the right edge are skipped by the loop below and stay
        // zero too.
        std::vector<uint8_t> bytes((size_t(columns) * channels * bits + 7) / 8);
        for (int x = x0; x < std::min(width, x0 + columns); ++x)
            for (int c = 0; c < channels; ++c) {
                const QRgb p = image.pixel(x, y);
                const int v = channels == 1 ? qGray(p)
                              : c == 0      ? qRed(p)
                              : c == 1      ? qGreen(p)
                                            : qBlue(p);
                // The position of the sample in bits from the start of the row; `at / 8` is its
                // byte and `at % 8` its first bit there.
                const size_t at = size_t((x - x0) * channels + c) * bits;
                if (bits == 16) {
                    bytes[at / 8] = uint8_t(v);  // native order: v * 257 in either byte order
                    bytes[at / 8 + 1] = uint8_t(v);
                } else {
                    // The top bits of the level are kept and moved to their place, with OR because
                    // several samples share a byte. For 4 bits, v = 183 becomes 11; at bit 20 the
                    // shift is 8 - 4 - 4 = 0, the low half of byte 2. This holds for depths that
                    // divide 8, where a sample never spans two bytes.
                    bytes[at / 8] |= uint8_t((v >> (8 - bits)) << (8 - bits - at % 8));
                }
            }
        return bytes;
    };
    if (tile) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile);
        for (int ty = 0; ty < height; ty += tile)
            for (int tx = 0; tx < width; tx += tile) {
                std::vector<uint8_t> data;
                for (int y = ty; y < ty + tile; ++y) {
                    // Below the bottom edge there are no pixels to read, so a zero row of the same
                    // packed length fills the tile; row 0 is packed just for its size. With 41
                    // rows and tiles of 16, the last row of tiles has 9 real rows and 7 zero ones.
                    const auto row = y < height ? pack(tx, y, tile)
                                                : std::vector<uint8_t>(pack(tx, 0, tile).size());
                    data.insert(data.end(), row.begin(), row.end());
                }
                TIFFWriteTile(tiff, data.data(), uint32_t(tx), uint32_t(ty), 0, 0);
            }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 5);
        for (int y = 0; y < height; ++y)
            TIFFWriteScanline(tiff, pack(0, y, width).data(), uint32_t(y), 0);
    }
    TIFFClose(tiff);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

TEST(TiffBackendTest, SamplesOfOtherThanEightBitsDecodeWholeAndClippedFromAnOddColumn) {
    const struct {
        const char* name;
        int bits, channels, tile;
    } layouts[] = {
        {"1-bit grey, strips", 1, 1, 0},  {"1-bit grey, tiles", 1, 1, 16},
        {"4-bit grey, strips", 4, 1, 0},  {"16-bit RGB, strips", 16, 3, 0},
        {"16-bit RGB, tiles", 16, 3, 16},
    };
    const QImage source = photoLike(QSize(203, 41));
    // Column 101 is not on a byte border for small samples: it is bit 5 of byte 12 at 1 bit and
    // the low half of byte 50 at 4 bits. In tiles of 16 it is the sixth column of its tile.
    const QRect clip(101, 9, 61, 20);
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        // The source as the file holds it: each sample cut to its bits and stretched back.
        QImage expected(source.size(), QImage::Format_RGB32);
        // For 4 bits `top` is 15, and a level of 183 becomes 11 * 255 / 15 = 187. For 16 bits the
        // depth is capped at 8 and `cut` returns the level unchanged. 255 is a multiple of 1, 15
        // and 255, so the division is exact and the comparison below can ask for no difference at
        // all.
        const int top = (1 << std::min(layout.bits, 8)) - 1;
        auto cut = [&](int v) { return (v >> (8 - std::min(layout.bits, 8))) * 255 / top; };
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x) {
                const QRgb p = source.pixel(x, y);
                expected.setPixel(x, y,
                                  layout.channels == 1
                                      ? qRgb(cut(qGray(p)), cut(qGray(p)), cut(qGray(p)))
                                      : qRgb(cut(qRed(p)), cut(qGreen(p)), cut(qBlue(p))));
            }
        const QByteArray bytes = samplesTiff(source, layout.bits, layout.channels, layout.tile);
        EXPECT_EQ(maxDifference(decodeBytes(tiffBackend(), bytes), expected), 0);
        EXPECT_EQ(maxDifference(decodeBytes(tiffBackend(), bytes, {}, clip), expected.copy(clip)),
                  0);
    }
}

// A board of single pixels has the same average over any large area, so the smaller picture should
// be one flat grey. Pixels that are skipped or weighted unevenly would show up as bands. The boxes
// give ratios that are not whole numbers, where such bands are likeliest.
TEST(TiffBackendTest, OneByOneCheckerboardFittedIntoTheBoxComesOutFlat) {
    const QImage board = checkerboard(QSize(4000, 3000));
    for (const TiffLayout& layout :
         {TiffLayout{"strips"}, TiffLayout{"tiles", 0, 256, COMPRESSION_ADOBE_DEFLATE}}) {
        SCOPED_TRACE(layout.name);
        for (const QSize box : {QSize(337, 233), QSize(1017, 567)}) {
            const QImage shown =
                decodeBytes(tiffBackend(), tiffBytes(board, layout), fitted(board.size(), box));
            EXPECT_LE(spreadFromMean(shown), 3.0) << box.width();
        }
    }
}

TEST(TiffBackendTest, PhotoFittedIsWithinOneLevelRmsOfTheExactAreaAverageOfItsFullDecode) {
    const QByteArray bytes = tiffBytes(photoLike(QSize(1600, 1200)), TiffLayout{"strips"});
    QTemporaryDir dir;
    QFile file(dir.filePath("photo.tif"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    // The file is read by name below, so the buffered bytes must be on disk first.
    file.close();
    // The reference comes from another reader, so a mistake in the backend's own full decode
    // cannot hide in the comparison.
    const QImage full = QImageReader(file.fileName()).read();  // Qt's own TIFF reader
    ASSERT_FALSE(full.isNull());
    for (const QSize box : {QSize(337, 233), QSize(1017, 567)}) {
        const QImage shown = decodeBytes(tiffBackend(), bytes, fitted(full.size(), box));
        EXPECT_LE(rmsFromAreaAverage(shown, full), 1.0) << box.width();
    }
}

TEST(TiffBackendTest, HeaderGivesTheStoredSizeOrientationAndColourProfile) {
    // These 26 bytes are no real profile. The header has to hand them back byte for byte, and the
    // pixels must come out unchanged although the tag is present.
    const QByteArray icc("a colour profile, as bytes", 26);
    // The TIFF names say where the first row and the first column belong. RIGHTTOP puts row 0 at
    // the right side and column 0 at the top, which takes a quarter turn clockwise; LEFTBOT is the
    // turn the other way.
    const struct {
        int orientation;
        QImageIOHandler::Transformations transformation;
    } cases[] = {
        {ORIENTATION_TOPLEFT, QImageIOHandler::TransformationNone},
        {ORIENTATION_TOPRIGHT, QImageIOHandler::TransformationMirror},
        {ORIENTATION_BOTLEFT, QImageIOHandler::TransformationFlip},
        {ORIENTATION_RIGHTTOP, QImageIOHandler::TransformationRotate90},
        {ORIENTATION_LEFTBOT, QImageIOHandler::TransformationRotate270},
    };
    const QImage source = photoLike(QSize(60, 40));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const QByteArray bytes = tiffBytes(source, TiffLayout{"strips"}, {c.orientation, icc});
        const Header header = headerOf(tiffBackend(), bytes);
        // The size stays 60 x 40 for the quarter turns as well; width and height are not swapped
        // at this level.
        EXPECT_EQ(header.stored, QSize(60, 40));
        EXPECT_EQ(header.orientation, c.transformation);
        EXPECT_EQ(header.iccProfile, icc);
        // The pixels come as stored: turning them is the loader's part.
        EXPECT_EQ(decodeBytes(tiffBackend(), bytes), source);
    }
    EXPECT_TRUE(
        headerOf(tiffBackend(), tiffBytes(source, TiffLayout{"strips"})).iccProfile.isEmpty());
}

TEST(TiffBackendTest, LoaderShowsATurnedTiffUpright) {
    QTemporaryDir dir;
    const QString path = dir.filePath("turned.tif");
    const QImage source = photoLike(QSize(90, 60));
    QFile file(path);
    const QByteArray bytes =
        tiffBytes(source, TiffLayout{"tiles", 0, 32}, {ORIENTATION_RIGHTTOP, {}});
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    Picture picture = picture_loader::open(path);
    // The size is already that of the turned picture before decode is called: 90 x 60 as stored
    // becomes 60 x 90.
    EXPECT_EQ(picture.size, QSize(60, 90));
    picture_loader::decode(picture, {});
    QImageReader reader(path);
    // With this set, Qt applies the orientation tag itself and so gives the upright reference.
    // Both sides are converted to RGB32 because images in different formats would not compare as
    // equal.
    reader.setAutoTransform(true);
    EXPECT_EQ(picture.pixels.convertToFormat(QImage::Format_RGB32),
              reader.read().convertToFormat(QImage::Format_RGB32));
}

// A little-endian TIFF whose strips from `first` on point past the end of the file, as in a
// file cut short after its directory.
QByteArray withStripsLost(QByteArray tiff, int first) {
    auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(tiff.constData() + at); };
    auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(tiff.constData() + at); };
    // Bytes 4 to 7 of the file header hold the position of the first directory.
    const qsizetype directory = u32(4);
    for (int i = 0; i < u16(directory); ++i) {
        // A directory is a 2-byte entry count followed by entries of 12 bytes: tag (2), type (2),
        // number of values (4), and the value or its position (4).
        const qsizetype entry = directory + 2 + i * 12;
        if (u16(entry) != TIFFTAG_STRIPOFFSETS) continue;
        const int count = int(u32(entry + 4));
        // A single 32-bit offset fits into the entry itself; several are stored elsewhere and the
        // entry points to them. The loop below takes the offsets to be 4 bytes apart.
        const qsizetype values = count == 1 ? entry + 8 : u32(entry + 8);
        for (int strip = first; strip < count; ++strip)
            qToLittleEndian<quint32>(0x7FFFFFF0, tiff.data() + values + strip * 4);
    }
    // `tiff` was passed by value, so the caller's bytes stay whole and can be damaged again in
    // another way.
    return tiff;
}

TEST(TiffBackendTest, TruncatedFileGivesTheStripsBeforeTheCutOr481WithoutAny) {
    const QImage source = photoLike(QSize(120, 96));
    const QByteArray bytes = tiffBytes(source, TiffLayout{"strips of 16"});

    // 96 rows in strips of 16 make six strips. Losing strip 3 and those after it leaves strips 0
    // to 2, which are rows 0 to 47.
    const QImage shown = decodeBytes(tiffBackend(), withStripsLost(bytes, 3));
    ASSERT_EQ(shown.size(), source.size());
    EXPECT_EQ(shown.copy(0, 0, 120, 48), source.copy(0, 0, 120, 48));
    QImage black(120, 48, QImage::Format_RGB32);
    black.fill(Qt::black);
    EXPECT_EQ(shown.copy(0, 48, 120, 48), black) << "rows of lost strips stay black";

    EXPECT_EQ(errorOf([&] { decodeBytes(tiffBackend(), withStripsLost(bytes, 0)); }),
              err::kInvalidPicture);
    // libtiff writes the directory last: a file cut anywhere has none.
    EXPECT_EQ(errorOf([&] { headerOf(tiffBackend(), bytes.left(bytes.size() / 2)); }),
              err::kInvalidPicture);
}

}  // namespace
}  // namespace quorvane::pictures
