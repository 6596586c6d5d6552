// A region of a PNG resumed from a checkpoint has exactly the pixels of the same region decoded
// from the top, in every colour type and bit depth; files that cannot resume (interlaced, cut
// short, damaged) decode as they did from the top.
#include "pictures/formats/png/png_resumed.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <string>

#include "pictures/core/backends.h"
#include "pictures/core/learned_cache.h"
#include "pictures/picture_loader.h"
#include "platform/errors.h"
#include "support/streamed_pictures.h"
#include "support/test_pictures.h"

namespace quorvane {
namespace {

using pictures::Header;
using pictures::PngIndex;

QByteArray bigEndian(quint32 value) {
    const char b[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(b, 4);
}

int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// A PNG whose rows take every filter type in turn, compressed in many small deflate blocks that
// end at any bit, in IDAT chunks of 700 bytes: checkpoints fall anywhere in a row and a chunk.
struct RawPng {
    int colourType, bitDepth, channels;
    QByteArray chunks;  // PLTE, tRNS
};

QByteArray makePng(const RawPng& kind, QSize size, int seed) {
    const size_t rowBytes = (size_t(size.width()) * kind.channels * kind.bitDepth + 7) / 8;
    const size_t bpp = std::max(1, kind.channels * kind.bitDepth / 8);
    QByteArray filtered;
    std::vector<uchar> previous(rowBytes, 0), row(rowBytes);
    for (int y = 0; y < size.height(); ++y) {
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = uchar((i * 7 + size_t(y) * 13 + (i * size_t(y + seed)) % 11) ^ (i / 5 * 3));
        const int filter = y % 5;
        filtered.append(char(filter));
        for (size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0, b = previous[i],
                      c = i >= bpp ? previous[i - bpp] : 0;
            const int predicted[] = {0, a, b, (a + b) / 2, paeth(a, b, c)};
            filtered.append(char(row[i] - predicted[filter]));
        }
        previous = row;
    }
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 15, 1, Z_DEFAULT_STRATEGY);
    QByteArray compressed(int(deflateBound(&z, uLong(filtered.size())) + 4096), '\0');
    z.next_out = reinterpret_cast<Bytef*>(compressed.data());
    z.avail_out = uInt(compressed.size());
    for (qsizetype at = 0, piece = 0; at < filtered.size(); at += 13, ++piece) {
        z.next_in = reinterpret_cast<Bytef*>(filtered.data() + at);
        z.avail_in = uInt(std::min<qsizetype>(13, filtered.size() - at));
        deflate(&z, piece % 2 == 1 ? Z_BLOCK : Z_NO_FLUSH);
    }
    deflate(&z, Z_FINISH);
    compressed.truncate(qsizetype(z.total_out));
    deflateEnd(&z);

    QByteArray ihdr = bigEndian(quint32(size.width())) + bigEndian(quint32(size.height()));
    ihdr.append(char(kind.bitDepth)).append(char(kind.colourType)).append(3, '\0');
    QByteArray png =
        QByteArray("\x89PNG\r\n\x1a\n", 8) + testing::pngChunk("IHDR", ihdr) + kind.chunks;
    for (qsizetype at = 0; at < compressed.size(); at += 700)
        png += testing::pngChunk("IDAT", compressed.mid(at, 700));
    return png + testing::pngChunk("IEND", {});
}

QByteArray palette(int entries) {
    QByteArray bytes;
    for (int i = 0; i < entries; ++i)
        bytes.append(char(i * 5)).append(char(255 - i)).append(char(i * 3));
    return testing::pngChunk("PLTE", bytes);
}

const struct Kind {
    const char* name;
    RawPng png;
} kKinds[] = {
    {"rgb8", {2, 8, 3, {}}},
    {"rgba8", {6, 8, 4, {}}},
    {"rgba16", {6, 16, 4, {}}},
    {"grey16-trns", {0, 16, 1, testing::pngChunk("tRNS", QByteArray("\x01\x07", 2))}},
    {"palette8-trns", {3, 8, 1, palette(256) + testing::pngChunk("tRNS", QByteArray(100, '\x80'))}},
    {"palette4-trns",
     {3, 4, 1, palette(16) + testing::pngChunk("tRNS", QByteArray("\0\x40\xff", 3))}},
    {"grey1", {0, 1, 1, {}}},
};

constexpr QSize kSize(83, 120);

// Regions as (clip, out), all below the top: the top rows, the middle, the bottom-right corner,
// one row, odd offsets, at 100 % and smaller.
const struct {
    QRect clip;
    QSize out;
} kRegions[] = {
    {{0, 1, 83, 10}, {83, 10}},    {{17, 50, 40, 30}, {40, 30}}, {{17, 50, 40, 30}, {13, 7}},
    {{60, 100, 23, 20}, {23, 20}}, {{5, 77, 70, 1}, {70, 1}},    {{3, 61, 9, 13}, {4, 5}},
    {{0, 33, 83, 87}, {21, 22}},   {{82, 119, 1, 1}, {1, 1}},
};

std::string text(QRect r) {
    return QString("%1,%2 %3x%4")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

// The region as the decode from the top gives it: through a buffer, which has no file identity.
QImage fromTop(const QByteArray& bytes, QRect clip, QSize out) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const Header header = pictures::pngBackend().readHeader(buffer);
    buffer.seek(0);
    return pictures::pngBackend().decode(buffer, header, clip, out);
}

std::optional<QImage> resumed(const QByteArray& bytes, QRect clip, QSize out, PngIndex& index) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return pictures::decodeFromCheckpoint(buffer, kSize, clip, out, index);
}

TEST(PngResumed, RegionsFromCheckpointsEqualRegionsFromTheTopInEveryColourTypeAndDepth) {
    for (const Kind& kind : kKinds) {
        const QByteArray png = makePng(kind.png, kSize, 1);
        PngIndex index(4);
        // The first pass, in the order of the table, learns further down with each region; the
        // second resumes every region from the checkpoints learned.
        for (const int pass : {1, 2}) {
            for (const auto& region : kRegions) {
                const std::string what =
                    std::string(kind.name) + " " + text(region.clip) + " pass " + char('0' + pass);
                const QImage expected = fromTop(png, region.clip, region.out);
                const std::optional<QImage> image = resumed(png, region.clip, region.out, index);
                ASSERT_TRUE(image) << what;
                EXPECT_EQ(image->format(), expected.format()) << what;
                EXPECT_TRUE(*image == expected) << what;
                if (pass == 2 && region.clip.y() >= 8)
                    EXPECT_GT(index.nearest(region.clip.y())->row, region.clip.y() - 8) << what;
            }
        }
        EXPECT_GE(index.count(), size_t(kSize.height() / 8)) << kind.name;
    }
}

class PngFiles : public ::testing::Test {
protected:
    void SetUp() override { pictures::learned_cache::clear(); }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString file = dir.filePath(name);
        EXPECT_TRUE(testing::writeBytes(file, bytes));
        return file;
    }
    QTemporaryDir dir;
};

QImage loaded(const QString& path, QRect clip, QSize out) {
    Picture picture = picture_loader::open(path);
    picture_loader::decodeRegion(picture, clip, out);
    return picture.pixels;
}

TEST_F(PngFiles, LaterRegionsOfAFileResumeUntilTheFileChanges) {
    const QString file = write("photo.png", makePng(kKinds[0].png, kSize, 1));
    const QRect first(10, 90, 50, 30), later(20, 40, 30, 20);
    EXPECT_TRUE(loaded(file, first, first.size()) ==
                fromTop(makePng(kKinds[0].png, kSize, 1), first, first.size()));
    QFile opened(file);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    const auto identity = pictures::learned_cache::identityOf(opened);
    ASSERT_TRUE(identity);
    const auto index =
        std::dynamic_pointer_cast<const PngIndex>(pictures::learned_cache::find(*identity, "png"));
    ASSERT_TRUE(index);
    EXPECT_GT(index->count(), size_t(0));
    EXPECT_TRUE(loaded(file, later, later.size()) ==
                fromTop(makePng(kKinds[0].png, kSize, 1), later, later.size()));

    // Rewritten with other pixels of the same size: nothing learned of the old file is used.
    const QByteArray changed = makePng(kKinds[0].png, kSize, 2);
    QFile rewrite(file);
    ASSERT_TRUE(rewrite.open(QIODevice::WriteOnly | QIODevice::Truncate));
    rewrite.write(changed);
    rewrite.close();
    EXPECT_TRUE(loaded(file, later, later.size()) == fromTop(changed, later, later.size()));
}

TEST_F(PngFiles, InterlacedCutShortOrDamagedFilesDecodeAsFromTheTop) {
    // Interlaced: never resumed, still decoded.
    const QImage picture = testing::makeTestImage({60, 50});
    testing::PngOptions options;
    options.interlaced = true;
    const QString adam7 = dir.filePath("adam7.png");
    ASSERT_TRUE(testing::writePng(adam7, picture.size(), testing::rowsOf(picture), options));
    QFile file(adam7);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray interlaced = file.readAll();
    PngIndex index(4);
    QBuffer buffer;
    buffer.setData(interlaced);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_FALSE(
        pictures::decodeFromCheckpoint(buffer, {60, 50}, {5, 20, 30, 20}, {30, 20}, index));
    EXPECT_TRUE(loaded(adam7, {5, 20, 30, 20}, {30, 20}) ==
                fromTop(interlaced, {5, 20, 30, 20}, {30, 20}));

    const QByteArray png = makePng(kKinds[1].png, kSize, 1);
    const qsizetype laterIdat = png.indexOf("IDAT", png.size() * 3 / 5);
    QByteArray badData = png, badCrc = png;
    badData[laterIdat + 40] = char(badData[laterIdat + 40] ^ 0x5a);
    const qsizetype crc = laterIdat + 4 + 700;
    badCrc[crc] = char(badCrc[crc] ^ 1);
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"cut.png", png.left(png.size() * 3 / 4)},
                 {"cut-early.png", png.left(png.indexOf("IDAT") + 200)},
                 {"bad-data.png", badData},
                 {"bad-crc.png", badCrc}};
    const QRect regions[] = {{10, 30, 60, 20}, {0, 80, 83, 40}};
    for (const auto& f : files) {
        const QString path = write(f.name, f.bytes);
        for (const QRect& clip : regions) {
            const std::string what = std::string(f.name) + " " + text(clip);
            std::optional<QImage> expected;
            try {
                expected = fromTop(f.bytes, clip, clip.size());
            } catch (const VbError& e) {
                EXPECT_EQ(e.number(), err::kInvalidPicture) << what;
            }
            try {
                const QImage image = loaded(path, clip, clip.size());
                ASSERT_TRUE(expected) << what << ": decoded where the top refused";
                EXPECT_TRUE(image == *expected) << what;
            } catch (const VbError& e) {
                EXPECT_FALSE(expected) << what << ": refused where the top decoded";
                EXPECT_EQ(e.number(), err::kInvalidPicture) << what;
            }
        }
    }
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// The PNG with its compressed data in IDAT chunks of one byte each, as some encoders write it.
QByteArray inOneByteChunks(const QByteArray& png) {
    const qsizetype first = png.indexOf("IDAT") - 4;
    const qsizetype end = png.indexOf("IEND") - 4;
    QByteArray data;
    for (qsizetype at = first; at < end;) {
        const quint32 length = quint32(uchar(png[at])) << 24 | quint32(uchar(png[at + 1])) << 16 |
                               quint32(uchar(png[at + 2])) << 8 | quint32(uchar(png[at + 3]));
        data += png.mid(at + 8, qsizetype(length));
        at += 12 + qsizetype(length);
    }
    QByteArray result = png.left(first);
    for (const char byte : data) result += testing::pngChunk("IDAT", QByteArray(1, byte));
    return result + png.mid(end);
}

// libspng reads the filter type of the row after the last it gives along with that row: where
// the chunk of that byte is damaged the decode from the top refuses the file or ends before the
// row. A region resumed from a checkpoint reads that far too, and has the outcome of the decode
// from the top or falls back to it. Each file has one checksum made wrong.
TEST(PngResumed, DamageJustBelowARegionGivesTheOutcomeOfTheDecodeFromTheTop) {
    const QSize size(32, 32);
    const QRect regions[] = {{10, 16, 22, 16}, {0, 24, 32, 8}, {6, 10, 16, 11}, {0, 3, 32, 5}};
    for (const Kind& kind : {kKinds[3]}) {  // grey, 16 bits a sample
        const QByteArray png = inOneByteChunks(makePng(kind.png, size, 3));
        int resumedRegions = 0;
        for (qsizetype crc = png.indexOf("IDAT") + 5; crc < png.size(); crc += 13) {
            QByteArray bytes = png;
            bytes[crc] = char(bytes[crc] ^ 0x10);
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            const Header header = pictures::pngBackend().readHeader(buffer);
            PngIndex index(2);
            for (const QRect& clip : regions) {
                const std::string what =
                    std::string(kind.name) + " crc at " + std::to_string(crc) + " " + text(clip);
                const QSize out((clip.width() + 1) / 2, (clip.height() + 2) / 3);
                const std::optional<QImage> resumed =
                    pictures::decodeFromCheckpoint(buffer, size, clip, out, index);
                if (!resumed) continue;
                ++resumedRegions;
                std::optional<QImage> top;
                try {
                    buffer.seek(0);
                    top = pictures::pngBackend().decode(buffer, header, clip, out);
                } catch (const VbError&) {
                }
                ASSERT_TRUE(top) << what << ": resumed where the top refused";
                EXPECT_TRUE(*top == *resumed) << what;
            }
        }
        EXPECT_GT(resumedRegions, 0) << kind.name;
    }
}

}  // namespace
}  // namespace quorvane
