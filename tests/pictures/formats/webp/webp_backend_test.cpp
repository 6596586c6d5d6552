// The WebP backend on files encoded here with libwebp, in containers put together here: lossy
// and lossless, alpha, clips, the colour profile and EXIF orientation chunks, the first frame of
// an animation, truncated files, and the quality of libwebp's scaled decode.
#include <gtest/gtest.h>
#include <webp/encode.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>

#include "pictures/backend_checks.h"
#include "pictures/core/backends.h"
#include "pictures/core/limits.h"
#include "pictures/picture_loader.h"
#include "platform/errors.h"

namespace quorvane::pictures {
namespace {

using namespace testing;

// A plain WebP file of the image: lossless, or lossy at the quality.
QByteArray webpBytes(const QImage& image, int quality = -1) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);  // B G R A in memory
    uint8_t* encoded = nullptr;
    const size_t size = quality < 0
                            ? WebPEncodeLosslessBGRA(argb.constBits(), argb.width(), argb.height(),
                                                     int(argb.bytesPerLine()), &encoded)
                            : WebPEncodeBGRA(argb.constBits(), argb.width(), argb.height(),
                                             int(argb.bytesPerLine()), float(quality), &encoded);
    QByteArray bytes(reinterpret_cast<const char*>(encoded), qsizetype(size));
    WebPFree(encoded);
    return bytes;
}

QByteArray le(quint32 value, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i));
    return out;
}

QByteArray chunk(const char* fourcc, const QByteArray& payload) {
    QByteArray out = QByteArray(fourcc, 4) + le(quint32(payload.size()), 4) + payload;
    if (payload.size() % 2) out += '\0';
    return out;
}

QByteArray riff(const QByteArray& chunks) {
    return "RIFF" + le(quint32(chunks.size() + 4), 4) + "WEBP" + chunks;
}

// The chunks of a plain file's picture (VP8 or VP8L, with ALPH before a lossy one).
QByteArray pictureChunks(const QByteArray& webp) { return webp.mid(12); }

QByteArray extendedHeader(QSize canvas, quint8 flags) {
    return chunk("VP8X", le(flags, 4) + le(quint32(canvas.width() - 1), 3) +
                             le(quint32(canvas.height() - 1), 3));
}

// A little-endian EXIF block with only the orientation tag.
QByteArray exifWithOrientation(int orientation) {
    return QByteArray("II*\0", 4) + le(8, 4) + le(1, 2) + le(0x0112, 2) + le(3, 2) + le(1, 4) +
           le(quint32(orientation), 4) + le(0, 4);
}

constexpr quint8 kIcc = 0x20, kAlpha = 0x10, kExif = 0x08, kAnimation = 0x02;

QImage translucent(QSize size) {
    QImage image = photoLike(size).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = (line[x] & 0x00FFFFFF) | quint32((x * 7 + y * 3) % 256) << 24;
    }
    return image;
}

// An animation on a canvas whose first frame is `frame` at `at` (even coordinates), its second
// the whole canvas.
QByteArray animation(QSize canvas, const QImage& frame, QPoint at) {
    const QImage second = translucent(canvas);
    auto anmf = [](const QImage& image, QPoint at) {
        return chunk("ANMF", le(quint32(at.x() / 2), 3) + le(quint32(at.y() / 2), 3) +
                                 le(quint32(image.width() - 1), 3) +
                                 le(quint32(image.height() - 1), 3) + le(100, 3) + le(0, 1) +
                                 pictureChunks(webpBytes(image)));
    };
    return riff(extendedHeader(canvas, kAnimation | kAlpha) + chunk("ANIM", le(0, 4) + le(0, 2)) +
                anmf(frame, at) + anmf(second, QPoint()));
}

QImage qtDecode(const QByteArray& bytes) {
    QTemporaryDir dir;
    QFile file(dir.filePath("picture.webp"));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    return QImageReader(file.fileName()).read();
}

TEST(WebpBackendTest, LosslessDecodesExactlyWholeAndClippedAtOddCornersAndAveragesWhenScaled) {
    const struct {
        const char* name;
        QImage source;
        int rounding;  // libwebp and Qt premultiply with different rounding
    } cases[] = {
        {"opaque", photoLike(QSize(203, 150)), 0},
        {"translucent", translucent(QSize(203, 150)), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = webpBytes(c.source);
        const QImage whole = decodeBytes(webpBackend(), bytes);
        EXPECT_LE(maxDifference(whole, c.source), c.rounding);
        for (const QRect clip : {QRect(37, 45, 121, 80), QRect(36, 44, 121, 80)}) {
            EXPECT_LE(
                maxDifference(decodeBytes(webpBackend(), bytes, {}, clip), c.source.copy(clip)),
                c.rounding)
                << clip.x();
        }
        const QImage scaled =
            decodeBytes(webpBackend(), bytes, QSize(50, 33), QRect(36, 44, 121, 80));
        ASSERT_EQ(scaled.size(), QSize(50, 33));
        EXPECT_LT(rmsFromAreaAverage(scaled, c.source.copy(36, 44, 121, 80)), 1.0);
    }
}

TEST(WebpBackendTest, OneByOneCheckerboardFittedIntoTheBoxComesOutFlat) {
    const QImage board = checkerboard(QSize(4000, 3000));
    const QByteArray bytes = webpBytes(board);
    for (const QSize box : {QSize(337, 233), QSize(1017, 567)})
        EXPECT_LE(spreadFromMean(decodeBytes(webpBackend(), bytes, fitted(board.size(), box))), 3.0)
            << box.width();
}

TEST(WebpBackendTest, PhotoFittedIsWithinOneLevelRmsOfTheExactAreaAverageOfItsFullDecode) {
    for (const auto& [name, bytes] :
         {std::pair{"lossy", webpBytes(photoLike(QSize(1600, 1200)), 85)},
          std::pair{"lossy with alpha", webpBytes(translucent(QSize(1600, 1200)), 85)}}) {
        SCOPED_TRACE(name);
        const QImage full = qtDecode(bytes);
        ASSERT_FALSE(full.isNull());
        for (const QSize box : {QSize(337, 233), QSize(1017, 567)}) {
            const QImage shown = decodeBytes(webpBackend(), bytes, fitted(full.size(), box));
            EXPECT_LE(rmsFromAreaAverage(shown, full), 1.0) << box.width();
        }
    }
}

TEST(WebpBackendTest, HeaderGivesTheColourProfileAndTheExifOrientation) {
    const QImage source = photoLike(QSize(60, 40));
    const QByteArray picture = pictureChunks(webpBytes(source));
    const QByteArray icc("a colour profile, odd", 21);
    const struct {
        const char* name;
        QByteArray file;
        QByteArray icc;
        QImageIOHandler::Transformations orientation;
    } cases[] = {
        {"plain", webpBytes(source), {}, QImageIOHandler::TransformationNone},
        {"profile and orientation 6",
         riff(extendedHeader(source.size(), kIcc | kExif) + chunk("ICCP", icc) + picture +
              chunk("EXIF", exifWithOrientation(6))),
         icc, QImageIOHandler::TransformationRotate90},
        {"orientation 3 after an Exif prefix",
         riff(extendedHeader(source.size(), kExif) + picture +
              chunk("EXIF", QByteArray("Exif\0\0", 6) + exifWithOrientation(3))),
         {},
         QImageIOHandler::TransformationRotate180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Header header = headerOf(webpBackend(), c.file);
        EXPECT_EQ(header.stored, source.size());
        EXPECT_EQ(header.iccProfile, c.icc);
        EXPECT_EQ(header.orientation, c.orientation);
        EXPECT_EQ(maxDifference(decodeBytes(webpBackend(), c.file), source), 0);
    }

    // Through the loader, turned upright.
    QTemporaryDir dir;
    QFile file(dir.filePath("turned.webp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(cases[1].file);
    file.close();
    Picture shown = picture_loader::open(file.fileName());
    EXPECT_EQ(shown.size, QSize(40, 60));
    picture_loader::decode(shown, {});
    EXPECT_EQ(maxDifference(shown.pixels, source.transformed(QTransform().rotate(90))), 0);
}

TEST(WebpBackendTest, AnimationShowsItsFirstFrameOnItsCanvas) {
    const QImage first = photoLike(QSize(40, 30));
    const struct {
        const char* name;
        QPoint at;
        QSize canvas;
    } cases[] = {
        {"frame filling the canvas", {0, 0}, {40, 30}},
        {"smaller frame inside the canvas", {24, 10}, {100, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = animation(c.canvas, first, c.at);
        EXPECT_EQ(headerOf(webpBackend(), bytes).stored, c.canvas);
        QImage expected(c.canvas, QImage::Format_ARGB32_Premultiplied);
        expected.fill(0);
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x)
                expected.setPixel(c.at + QPoint(x, y), first.pixel(x, y));
        EXPECT_EQ(maxDifference(decodeBytes(webpBackend(), bytes), expected), 0);
        const QRect clip(13, 7, c.canvas.width() - 20, c.canvas.height() - 9);
        EXPECT_EQ(maxDifference(decodeBytes(webpBackend(), bytes, {}, clip), expected.copy(clip)),
                  0);
        const QImage scaled = decodeBytes(webpBackend(), bytes, c.canvas / 3);
        EXPECT_LT(rmsFromAreaAverage(scaled, expected), 1.0);
    }
}

TEST(WebpBackendTest, TruncatedFileGivesTheRowsDecodedOr481WithoutAny) {
    const QImage source = photoLike(QSize(320, 240));
    const QByteArray bytes = webpBytes(source, 90);
    const QImage full = decodeBytes(webpBackend(), bytes);

    const QImage cut = decodeBytes(webpBackend(), bytes.left(bytes.size() / 2));
    ASSERT_EQ(cut.size(), source.size());
    int decoded = 0;
    while (decoded < cut.height() && cut.pixel(0, decoded) == full.pixel(0, decoded)) ++decoded;
    EXPECT_GT(decoded, 16);
    EXPECT_LT(decoded, 240);
    EXPECT_EQ(cut.copy(0, 0, 320, decoded), full.copy(0, 0, 320, decoded));
    EXPECT_EQ(cut.pixel(0, 239), qRgb(0, 0, 0)) << "rows not reached stay black";

    EXPECT_EQ(errorOf([&] { decodeBytes(webpBackend(), bytes.left(40)); }), err::kInvalidPicture);
    EXPECT_EQ(errorOf([&] { headerOf(webpBackend(), bytes.left(20)); }), err::kInvalidPicture);
}

// A lossless stream of one colour, `size` pixels large, in 28 bytes: the header, no transform and
// no colour cache, then five prefix codes of a single symbol each, so that every pixel takes no
// bits at all.
QByteArray flatLossless(QSize size) {
    QByteArray stream(1, char(0x2F));
    const quint64 bits = quint64(size.width() - 1) | quint64(size.height() - 1) << 14;
    stream += le(quint32(bits), 4);  // no alpha, version 0
    // Bits from the lowest: no transform, no colour cache, no meta codes, then five times a
    // simple code (1) of one symbol (0) of one bit (0), symbol 0.
    quint32 codes = 0;
    int at = 3;
    for (int code = 0; code < 5; ++code, at += 4) codes |= 1u << at;
    stream += le(codes, 3);
    QByteArray file = "RIFF" + le(quint32(4 + 8 + stream.size()), 4) + "WEBPVP8L";
    return file + le(quint32(stream.size()), 4) + stream;
}

// libwebp decodes a lossless stream into a buffer of the whole picture whatever part is asked
// for: past the decode limit it is refused before libwebp allocates anything (before, 16383 x
// 16383 pixels took 1 GB and a second of decoding to show a corner). Up to the limit it decodes.
TEST(WebpBackendTest, LosslessLargerThanTheDecodeLimitIsRefusedBeforeDecoding) {
    const struct {
        QSize size;
        bool refused;
    } cases[] = {
        {{16383, 16383}, true},
        {{8192, 4097}, true},  // 4 bytes a pixel just past 128 MB
        {{8192, 4096}, false},
        {{4096, 8192}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.width());
        const QByteArray file = flatLossless(c.size);
        ASSERT_EQ(headerOf(webpBackend(), file).stored, c.size);
        const QRect corner(0, 0, 16, 16);
        QImage image;
        const int error = errorOf([&] { image = decodeBytes(webpBackend(), file, {}, corner); });
        EXPECT_EQ(error, c.refused ? err::kInvalidPicture : 0);
        if (!c.refused) {
            ASSERT_EQ(image.size(), corner.size());
            EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 0));
        }
    }
}

// In a worker the limit is the room that worker's whole frames have (limits::wholeFrameBytes):
// a stream up to it decodes, one past it is refused before decoding.
TEST(WebpBackendTest, LosslessIsHeldToTheWholeFrameRoomThatIsSet) {
    struct Room {
        explicit Room(qint64 bytes) { limits::setWholeFrameBytes(bytes); }
        ~Room() { limits::setWholeFrameBytes(limits::kMaxDecodedBytes); }
        Room(const Room&) = delete;
        Room& operator=(const Room&) = delete;
    } room(qint64(192) << 20);
    const struct {
        QSize size;
        bool refused;
    } cases[] = {
        {{8192, 6144}, false},  // 192 MB
        {{8192, 6145}, true},
        {{16383, 16383}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.height());
        const QByteArray file = flatLossless(c.size);
        const QRect corner(0, 0, 16, 16);
        QImage image;
        const int error = errorOf([&] { image = decodeBytes(webpBackend(), file, {}, corner); });
        EXPECT_EQ(error, c.refused ? err::kInvalidPicture : 0);
        if (!c.refused) EXPECT_EQ(image.size(), corner.size());
    }
}

}  // namespace
}  // namespace quorvane::pictures
