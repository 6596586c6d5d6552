// A part far down a JPEG decodes from the row index, starting just above it with the decoder's
// state there, and its pixels are bit for bit those of the decode from the top: for every
// sampling, with and without restart markers, at every scale. Files the index cannot follow
// decode from the top as before, and a later decode of the same file uses what the first learnt.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>  // NOLINT(llvm-include-order)

#include "pictures/backend_checks.h"
#include "pictures/core/backends.h"
#include "pictures/formats/jpeg/jpeg_huffman.h"
#include "pictures/formats/jpeg/jpeg_index_cache.h"
#include "pictures/formats/jpeg/jpeg_row_index.h"
#include "pictures/formats/jpeg/jpeg_scan_layout.h"
#include "pictures/picture_loader.h"

namespace quorvane::pictures {
namespace {

struct JpegOptions {
    int sampling = 2;  // 1: 4:4:4, 2: 4:2:0; grey has one component
    bool grey = false;
    int restartRows = 0;      // a restart marker after so many rows of MCUs
    int restartInterval = 0;  // or after so many MCUs
    bool optimised = false;   // Huffman tables of the codes the picture uses alone
    bool progressive = false;
};

std::string text(const JpegOptions& o) {
    return std::string(o.grey            ? "grey"
                       : o.sampling == 1 ? "4:4:4"
                                         : "4:2:0") +
           (o.restartRows ? " restart/row" : "") +
           (o.restartInterval ? " restart/" + std::to_string(o.restartInterval) : "") +
           (o.optimised ? " optimised" : "") + (o.progressive ? " progressive" : "");
}

// A JPEG of `image` by libjpeg.
QByteArray jpegOf(const QImage& image, const JpegOptions& o) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = o.grey ? 1 : 3;
    info.in_color_space = o.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    if (!o.grey) {
        info.comp_info[0].h_samp_factor = o.sampling;
        info.comp_info[0].v_samp_factor = o.sampling;
    }
    info.restart_in_rows = o.restartRows;
    info.restart_interval = unsigned(o.restartInterval);
    info.optimize_coding = o.optimised ? TRUE : FALSE;
    if (o.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::vector<uchar> line(std::size_t(image.width()) * 3);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* from = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            if (o.grey) {
                line[std::size_t(x)] = from[3 * x + 1];
            } else {
                for (int c = 0; c < 3; ++c) line[std::size_t(3 * x + c)] = from[3 * x + c];
            }
        }
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray jpeg(reinterpret_cast<const char*>(buffer), qsizetype(length));
    std::free(buffer);
    return jpeg;
}

// Decodes through the backend, from the index or (`fromIndex` false) from the top.
QImage decodedBy(const QByteArray& jpeg, QRect clip, QSize out, bool fromIndex) {
    jpeg_index_cache::setUsed(fromIndex);
    QImage image = testing::decodeBytes(jpegBackend(), jpeg, out, clip);
    jpeg_index_cache::setUsed(true);
    return image;
}

constexpr QSize kSize(301, 237);  // no whole number of MCUs either way

TEST(JpegRowIndex, PartsDecodedFromTheIndexAreBitForBitThoseDecodedFromTheTop) {
    const QImage scene = testing::photoLike(kSize);
    const JpegOptions files[] = {
        {1, false},
        {2, false},
        {1, true},
        {2, false, 1},
        {1, false, 0, 5},
        {2, false, 0, 7},
        {1, true, 0, 1},
        {2, false, 0, 0, true},
        {1, true, 2, 0, true},
    };
    const struct {
        QRect clip;
        QSize out;
    } parts[] = {
        {{0, 0, 301, 40}, {301, 40}},     // the top: nothing to skip
        {{37, 100, 150, 60}, {150, 60}},  // the middle
        {{250, 200, 51, 37}, {51, 37}},   // the bottom-right corner
        {{0, 160, 301, 16}, {301, 16}},   // one row of MCUs
        {{0, 161, 301, 1}, {301, 1}},     // one row of pixels
        {{13, 77, 101, 93}, {40, 31}},    // odd offsets, made smaller
        {{64, 96, 128, 128}, {16, 16}},   // at 1/8 in the inverse DCT
        {{64, 96, 128, 128}, {64, 64}},   // at 1/2
        {{32, 64, 256, 173}, {64, 43}},   // at 1/4, to the bottom edge
        {{0, 229, 301, 8}, {301, 8}},     // the last row, part of an MCU
    };
    for (const JpegOptions& file : files) {
        SCOPED_TRACE(text(file));
        const QByteArray jpeg = jpegOf(scene, file);
        ASSERT_FALSE(jpeg.isEmpty());
        for (const auto& part : parts) {
            SCOPED_TRACE(QString("%1,%2 %3x%4 at %5x%6")
                             .arg(part.clip.x())
                             .arg(part.clip.y())
                             .arg(part.clip.width())
                             .arg(part.clip.height())
                             .arg(part.out.width())
                             .arg(part.out.height())
                             .toStdString());
            const QImage fromTop = decodedBy(jpeg, part.clip, part.out, false);
            const int before = jpeg_index_cache::decodesFromIndex();
            const QImage fromIndex = decodedBy(jpeg, part.clip, part.out, true);
            ASSERT_EQ(fromTop.size(), part.out);
            EXPECT_EQ(testing::maxDifference(fromIndex, fromTop), 0);
            // Every part from the third row of MCUs on starts from the index.
            if (part.clip.y() >= 48) EXPECT_EQ(jpeg_index_cache::decodesFromIndex(), before + 1);
        }
    }
}

TEST(JpegRowIndex, FilesItCannotFollowDecodeFromTheTopAsBefore) {
    const QImage scene = testing::photoLike(kSize);
    const QRect clip(40, 150, 200, 80);
    const QByteArray jpeg = jpegOf(scene, {2});
    const QImage whole = decodedBy(jpeg, clip, clip.size(), false);

    // Progressive: no index, the decode from the top.
    JpegOptions progressive;
    progressive.progressive = true;
    const QByteArray steps = jpegOf(scene, progressive);
    const int before = jpeg_index_cache::decodesFromIndex();
    const QImage part = decodedBy(steps, clip, clip.size(), true);
    EXPECT_EQ(jpeg_index_cache::decodesFromIndex(), before);
    EXPECT_EQ(testing::maxDifference(part, decodedBy(steps, clip, clip.size(), false)), 0);
    EXPECT_LT(quorvane::testing::meanDifference(part, whole), 2.0);

    // Cut off in the coded data: a part the data reaches in part has the rows it reaches, as
    // from the top; one wholly below the cut is 481 either way.
    const qsizetype data = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(data, 0);
    const QByteArray cut = jpeg.left(data + (jpeg.size() - data) * 3 / 4);
    for (const QRect part : {QRect(0, 120, 301, 117), QRect(0, 230, 301, 7)}) {
        int topError = 0, indexError = 0;
        QImage fromTop, fromIndex;
        topError = testing::errorOf([&] { fromTop = decodedBy(cut, part, part.size(), false); });
        indexError = testing::errorOf([&] { fromIndex = decodedBy(cut, part, part.size(), true); });
        EXPECT_EQ(indexError, topError);
        EXPECT_EQ(testing::maxDifference(fromIndex, fromTop), 0);
    }

    // Coded data made wrong in the middle: whatever libjpeg makes of it from the top.
    QByteArray broken = jpeg;
    for (qsizetype i = data + (jpeg.size() - data) / 2; i < data + (jpeg.size() - data) / 2 + 40;
         ++i)
        broken[i] = char(uchar(broken[i]) ^ 0x5A);
    for (const QRect part : {QRect(0, 40, 301, 60), clip, QRect(200, 200, 101, 37)}) {
        const QImage fromTop = decodedBy(broken, part, part.size(), false);
        const QImage fromIndex = decodedBy(broken, part, part.size(), true);
        EXPECT_EQ(testing::maxDifference(fromIndex, fromTop), 0);
    }
    // A restart interval short of its data, which libjpeg warns of and makes up: as from the top.
    // It ends in the middle of a row.
    JpegOptions restarting;
    restarting.restartInterval = 5;
    QByteArray shortened = jpegOf(scene, restarting);
    const qsizetype marker = shortened.indexOf(QByteArray("\xFF\xD3", 2));
    ASSERT_GT(marker, 40);
    shortened.remove(marker - 30, 30);
    for (const QRect part : {QRect(0, 100, 301, 60), clip}) {
        const int topError =
            testing::errorOf([&] { decodedBy(shortened, part, part.size(), false); });
        EXPECT_EQ(testing::errorOf([&] { decodedBy(shortened, part, part.size(), true); }),
                  topError);
    }
    EXPECT_EQ(testing::maxDifference(decodedBy(jpeg, clip, clip.size(), true), whole), 0);
}

// Tables are refused where libjpeg refuses them: more codes of a length than its bits hold, or a
// code of all ones.
TEST(JpegRowIndex, HuffmanTablesAreBuiltAndRefusedAsLibjpegDoes) {
    const auto definition = [](std::vector<int> counts, std::vector<std::uint8_t> symbols) {
        HuffmanDefinition s;
        for (std::size_t i = 0; i < counts.size(); ++i) s.counts[i] = std::uint8_t(counts[i]);
        s.symbols = std::move(symbols);
        return s;
    };
    const std::optional<HuffmanTable> table =
        HuffmanTable::make(definition({0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 2}, {1, 2, 3, 7, 9}), false);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->decode(0b10u << 14).symbol, 3);
    EXPECT_EQ(table->decode(0b10u << 14).length, 2);
    EXPECT_EQ(table->decode(0b11000000001u << 5).symbol, 9);  // beyond the look-up
    EXPECT_EQ(table->decode(0b11000000001u << 5).length, 11);
    EXPECT_EQ(table->decode(0xFFFF).length, 0);  // no code
    EXPECT_EQ(table->code(7).bits, 0b11000000000);
    EXPECT_EQ(table->code(7).length, 11);

    EXPECT_FALSE(HuffmanTable::make(definition({3}, {1, 2, 3}), false));
    EXPECT_FALSE(HuffmanTable::make(definition({1, 2}, {1, 2, 3}), false));        // 11: all ones
    EXPECT_FALSE(HuffmanTable::make(definition({0, 5}, {1, 2, 3, 4, 5}), false));  // over full
    EXPECT_FALSE(HuffmanTable::make(definition({0, 1}, {16}), true));              // DC above 15
}

// The index of a file is kept for its later decodes, and a file written anew gets a new one.
TEST(JpegRowIndex, LaterDecodesOfAFileUseWhatTheFirstLearntAndAChangedFileIsLearntAgain) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.jpg");
    const auto write = [&](const QImage& picture) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(jpegOf(picture, {2})) > 0;
    };
    const QImage scene = testing::photoLike(kSize);
    ASSERT_TRUE(write(scene));
    const QRect low(0, 200, 301, 37), high(0, 60, 301, 40);
    const auto decoded = [&](QRect region) {
        Picture picture = picture_loader::open(path);
        picture_loader::decodeRegion(picture, region, region.size());
        return picture.pixels;
    };
    decoded(low);
    // The second decode finds every row above the first's: it follows no data.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<JpegScanLayout> layout = readScanLayout(file);
    ASSERT_TRUE(layout);
    EXPECT_GE(jpeg_index_cache::indexFor(file, *layout)->rowsKnown(), 200 / 16 - 1);
    file.close();

    // The same size of picture, other pixels.
    const QImage other = scene.mirrored(true, true);
    ASSERT_TRUE(write(other));
    for (const QRect region : {high, low}) {
        jpeg_index_cache::setUsed(false);
        const QImage fromTop = decoded(region);
        jpeg_index_cache::setUsed(true);
        EXPECT_EQ(testing::maxDifference(decoded(region), fromTop), 0);
    }
}

}  // namespace
}  // namespace quorvane::pictures

namespace quorvane::pictures {
namespace {

// Damage in the coded data that the index cannot follow (a code no table has, a marker where
// data should be, a second frame header among them) within a part that starts above it: libjpeg
// makes up what it can there in ways that depend on how much input it has buffered, so the part
// decodes from the top and comes out as from the top.
TEST(JpegRowIndex, PartsReachingDamageTheIndexCannotFollowComeOutAsFromTheTop) {
    const QSize size(1, 1000);
    JpegOptions grey;
    grey.grey = true;
    const QByteArray jpeg = jpegOf(testing::photoLike(size), grey);
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    const QByteArray frame = jpeg.mid(sof, 2 + (uchar(jpeg[sof + 2]) << 8 | uchar(jpeg[sof + 3])));
    const qsizetype sos = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype data = sos + 2 + (uchar(jpeg[sos + 2]) << 8 | uchar(jpeg[sos + 3]));
    const qsizetype coded = jpeg.size() - 2 - data;
    const struct {
        const char* name;
        std::function<void(QByteArray&, qsizetype)> damage;
    } damages[] = {
        {"second frame header", [&](QByteArray& f, qsizetype at) { f.insert(at, frame); }},
        {"bytes made wrong",
         [](QByteArray& f, qsizetype at) {
             for (qsizetype i = at; i < at + 24; ++i) f[i] = char(uchar(f[i]) * 37 + 101);
         }},
        {"ones", [](QByteArray& f, qsizetype at) { f.replace(at, 6, "\xFF\x00\xFF\x00\xFF\x00"); }},
    };
    int fromIndex = 0;
    for (const auto& d : damages) {
        for (int step = 1; step < 16; ++step) {
            const qsizetype at = data + coded * step / 16;
            SCOPED_TRACE(std::string(d.name) + " at " + std::to_string(at - data));
            QByteArray file = jpeg;
            d.damage(file, at);
            for (const QRect part : {QRect(0, 500, 1, 500), QRect(0, 250, 1, 500),
                                     QRect(0, 40, 1, 300), QRect(0, 700, 1, 64)}) {
                SCOPED_TRACE(part.y());
                QImage top, indexed;
                const int topError =
                    testing::errorOf([&] { top = decodedBy(file, part, part.size(), false); });
                const int before = jpeg_index_cache::decodesFromIndex();
                const int indexError =
                    testing::errorOf([&] { indexed = decodedBy(file, part, part.size(), true); });
                fromIndex += jpeg_index_cache::decodesFromIndex() - before;
                EXPECT_EQ(indexError, topError);
                EXPECT_TRUE(indexed == top);
            }
        }
    }
    // Parts wholly above the damage still start from the index.
    EXPECT_GT(fromIndex, 0);
}

}  // namespace
}  // namespace quorvane::pictures
