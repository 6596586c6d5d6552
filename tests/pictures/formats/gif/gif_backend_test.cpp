// The GIF backend on files encoded here with giflib: global and local palettes, transparency,
// interlaced rows, a first frame smaller than its screen, clips, truncated files, and the
// quality of the picture made smaller while it streams.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <vector>

#include "pictures/backend_checks.h"
#include "pictures/core/backends.h"
#include "platform/errors.h"

namespace quorvane::pictures {
namespace {

using namespace testing;

// A frame of palette indices, row by row.
struct Indexed {
    QSize size;
    // One palette index to a pixel with no padding between rows, so pixel (x, y) is at y * width +
    // x.
    std::vector<uint8_t> indices;
    QList<QRgb> palette;  // at most 256 colours
};

// Reduces the image to at most 256 colours without dithering. The tests compare decoded pictures
// with this reduced frame, not with the source image, so the colours lost here don't count as
// decoding errors.
Indexed indexed(const QImage& image) {
    const QImage eight = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    Indexed frame{eight.size(), {}, eight.colorTable()};
    // Rows are copied one at a time because QImage pads its scan lines to four bytes: a row 61
    // pixels wide takes 64 bytes, and the three extra would shift every later row.
    for (int y = 0; y < eight.height(); ++y)
        frame.indices.insert(frame.indices.end(), eight.constScanLine(y),
                             eight.constScanLine(y) + eight.width());
    return frame;
}

struct GifLayout {
    const char* name;
    QSize screen;  // empty: the frame's size
    // Offset of the frame on the screen; part of the frame may fall outside it.
    QPoint at;
    bool interlaced = false;
    // The palette then goes with the image, and the screen is written without a global one.
    bool localPalette = false;
    // Palette index that shows nothing. With -1 no graphic control is written, and no pixel's
    // index can match it.
    int transparent = -1;
};

// The rows of a frame in the order a GIF stores them.
std::vector<int> rowOrder(int height, bool interlaced) {
    std::vector<int> order;
    if (!interlaced) {
        for (int y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    // Four passes, as start and step. Ten rows are stored as 0, 8, then 4, then 2, 6, then 1, 3,
    // 5, 7, 9.
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < height; y += step) order.push_back(y);
    return order;
}

// Encodes one image with giflib, which does the LZW packing but writes rows in the order it gets
// them. The calls must follow the order of the file: screen, graphic control, image descriptor,
// rows, close.
QByteArray gifBytes(const Indexed& frame, const GifLayout& layout) {
    QByteArray bytes;
    int error = 0;
    // giflib hands its output to the callback, which appends it to the array reached through
    // UserData. Returning the full size reports that everything was written.
    GifFileType* gif = EGifOpen(
        &bytes,
        [](GifFileType* gif, const GifByteType* data, int size) {
            static_cast<QByteArray*>(gif->UserData)
                ->append(reinterpret_cast<const char*>(data), size);
            return size;
        },
        &error);
    // Selects GIF89a, the version that has graphic controls. It has to come before the screen
    // descriptor, because the signature is written with that.
    EGifSetGifVersion(gif, true);
    // Entries past the frame's palette stay black, which matches the fallback colour in
    // expectedPicture. The map is made with all 256 entries because giflib accepts only powers of
    // two.
    GifColorType colours[256] = {};
    for (int i = 0; i < frame.palette.size(); ++i)
        colours[i] = {GifByteType(qRed(frame.palette[i])), GifByteType(qGreen(frame.palette[i])),
                      GifByteType(qBlue(frame.palette[i]))};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    const QSize screen = layout.screen.isEmpty() ? frame.size : layout.screen;
    EGifPutScreenDesc(gif, screen.width(), screen.height(), 8, 0,
                      layout.localPalette ? nullptr : map);
    // A graphic control applies to the image that follows it, so it is written before the image
    // descriptor.
    if (layout.transparent >= 0) {
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, layout.transparent};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    }
    EGifPutImageDesc(gif, layout.at.x(), layout.at.y(), frame.size.width(), frame.size.height(),
                     layout.interlaced, layout.localPalette ? map : nullptr);
    for (const int y : rowOrder(frame.size.height(), layout.interlaced))
        EGifPutLine(gif, const_cast<GifPixelType*>(frame.indices.data()) + y * frame.size.width(),
                    frame.size.width());
    // Closing writes the end of the file and frees the encoder, so the bytes are complete only
    // after it. The colour map is freed separately, because giflib keeps copies of its own.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes;
}

// What the first frame shows: its colours on a transparent screen.
QImage expectedPicture(const Indexed& frame, const GifLayout& layout) {
    QImage image(layout.screen.isEmpty() ? frame.size : layout.screen,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    for (int y = 0; y < frame.size.height(); ++y)
        for (int x = 0; x < frame.size.width(); ++x) {
            const int index = frame.indices[size_t(y * frame.size.width() + x)];
            // Transparent pixels and those off the screen are skipped, leaving the cleared canvas
            // as it was.
            if (index != layout.transparent && image.rect().contains(layout.at + QPoint(x, y)))
                image.setPixel(layout.at + QPoint(x, y), frame.palette.value(index, qRgb(0, 0, 0)));
        }
    return image;
}

TEST(GifBackendTest, FirstFrameDecodesExactlyWholeAndClippedAndAveragesWhenScaled) {
    const Indexed frame = indexed(photoLike(QSize(61, 47)));
    // Index 100 is the pixel at column 39 of row 1 in a frame 61 wide, so at least that pixel is
    // transparent. In the last layout the frame would reach 81x62 on a 50x40 screen, so just its
    // top left 30x25 pixels show.
    const GifLayout layouts[] = {
        {"global palette"},
        {"local palette", {}, {}, false, true},
        {"interlaced", {}, {}, true},
        {"transparent index", {}, {}, false, false, frame.indices[100]},
        {"smaller frame on the screen, interlaced, transparent",
         {90, 70},
         {13, 9},
         true,
         true,
         frame.indices[100]},
        {"frame partly off the screen", {50, 40}, {20, 15}},
    };
    for (const GifLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const QByteArray bytes = gifBytes(frame, layout);
        const QImage expected = expectedPicture(frame, layout);
        const QImage whole = decodeBytes(gifBackend(), bytes);
        // An opaque format is expected when the frame fills the screen and has no transparent
        // index; otherwise parts of the canvas may stay uncovered and need alpha.
        EXPECT_EQ(whole.format(), layout.transparent < 0 && layout.screen.isEmpty()
                                      ? QImage::Format_RGB32
                                      : QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(maxDifference(whole, expected), 0);
        // Ends at column 48 and row 36, inside even the smallest screen, 50x40. On the 90x70
        // screen it starts before the frame at (13, 9), so it takes in some empty canvas too.
        const QRect clip(11, 7, 37, 29);
        EXPECT_EQ(maxDifference(decodeBytes(gifBackend(), bytes, {}, clip), expected.copy(clip)),
                  0);
        // The clip is taken first and then scaled, by about 2.5 across and 2.6 down, so source
        // pixels are split between target pixels.
        const QImage scaled = decodeBytes(gifBackend(), bytes, QSize(15, 11), clip);
        EXPECT_LT(rmsFromAreaAverage(scaled, expected.copy(clip)), 0.6);
    }
}

// A GIF of four grey levels whose image data is `codes`, LZW codes packed as a decoder reads
// them: 3 bits wide at first, one bit wider whenever the next entry's number needs it, at most 12.
QByteArray greyGifOfCodes(QSize size, const std::vector<int>& codes) {
    QByteArray bytes("GIF89a");
    auto put16 = [&](int v) { bytes += char(v & 0xFF), bytes += char(v >> 8); };
    put16(size.width()), put16(size.height());
    bytes += char(0x81), bytes += char(0), bytes += char(0);  // a global palette of 4 colours
    for (const int grey : {0, 85, 170, 255}) bytes += QByteArray(3, char(grey));
    bytes += ',';
    put16(0), put16(0), put16(size.width()), put16(size.height());
    bytes += char(0);
    bytes += char(2);  // the minimum code size
    QByteArray packed;
    std::uint32_t bits = 0;
    // Codes 0 to 3 are the grey levels, 4 clears and 5 ends, so the first table entry is number 6.
    int count = 0, width = 3, next = 6;
    bool first = true;
    for (const int code : codes) {
        // A code too wide for the current width would spill into the bits of the next one.
        EXPECT_LT(code, 1 << width);
        bits |= std::uint32_t(code) << count, count += width;
        for (; count >= 8; count -= 8, bits >>= 8) packed += char(bits & 0xFF);
        if (code == 4) {  // clear
            width = 3, next = 6, first = true;
            continue;
        }
        // The first code after a clear makes no entry. The second makes 6 and the third 7, so the
        // next entry is 8 and the fourth code is written 4 bits wide. Once the table holds 4096
        // entries the width stays at 12.
        if (!first && next < 4096 && ++next == 1 << width && width < 12) ++width;
        first = false;
    }
    if (count > 0) packed += char(bits & 0xFF);
    // Image data is stored in blocks of at most 255 bytes, each after its length: 600 bytes become
    // 255, 255 and 90. A zero length then ends them.
    for (qsizetype at = 0; at < packed.size(); at += 255) {
        const QByteArray block = packed.mid(at, 255);
        bytes += char(block.size()) + block;
    }
    bytes += char(0), bytes += ';';
    return bytes;
}

TEST(GifBackendTest, PixelsDecodeExactlyFromTheirLzwCodesAndStopAtAnInvalidCode) {
    {
        SCOPED_TRACE("a large frame, whose code table fills and is cleared many times");
        const Indexed frame = indexed(photoLike(QSize(301, 203)));
        const QByteArray bytes = gifBytes(frame, {"large"});
        EXPECT_EQ(maxDifference(decodeBytes(gifBackend(), bytes), expectedPicture(frame, {})), 0);
    }
    {
        SCOPED_TRACE("long runs of one colour, whose ever longer strings outgrow the table");
        // Three by three blocks of 400x300 pixels, with the colours moved on by one in each row of
        // blocks.
        Indexed runs{QSize(1200, 900), {}, {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200)}};
        for (int y = 0; y < 900; ++y)
            for (int x = 0; x < 1200; ++x) runs.indices.push_back(uint8_t((x / 400 + y / 300) % 3));
        const QByteArray bytes = gifBytes(runs, {"runs"});
        EXPECT_EQ(maxDifference(decodeBytes(gifBackend(), bytes), expectedPicture(runs, {})), 0);
    }
    // Literal codes only: each shows one pixel, and every one after the first makes an entry.
    const QSize size(100, 60);
    // 6000 literals: the 4091st makes the last entry, 4095, and the remaining 1909 are read with a
    // full table.
    std::vector<int> literals;
    for (int i = 0; i < size.width() * size.height(); ++i) literals.push_back((i * 7 / 3) % 4);
    QImage expected(size, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < size.width() * size.height(); ++i) {
        const int grey = literals[size_t(i)] * 85;
        expected.setPixel(i % size.width(), i / size.width(), qRgb(grey, grey, grey));
    }
    {
        SCOPED_TRACE("the stream goes on after its code table is full, with no clear code");
        std::vector<int> codes{4};
        codes.insert(codes.end(), literals.begin(), literals.end());
        codes.push_back(5);
        EXPECT_EQ(maxDifference(decodeBytes(gifBackend(), greyGifOfCodes(size, codes)), expected),
                  0);
    }
    {
        SCOPED_TRACE("a code beyond the next entry in row 2");
        std::vector<int> codes{4};
        codes.insert(codes.end(), literals.begin(), literals.begin() + 150);
        // After 150 literals 149 entries exist, 6 to 154. Codes are 8 bits wide by then, so 200
        // can be written although nothing defines it.
        codes.push_back(200);  // the next entry is 155
        codes.insert(codes.end(), literals.begin() + 150, literals.end());
        const QImage shown = decodeBytes(gifBackend(), greyGifOfCodes(size, codes));
        ASSERT_EQ(shown.size(), size);
        EXPECT_EQ(maxDifference(shown.copy(0, 0, 100, 1), expected.copy(0, 0, 100, 1)), 0);
        // Pixel 150, at column 50 of row 1, is the first one not decoded. At all three places the
        // literals would have given a lighter grey, so black shows that decoding stopped.
        for (const int y : {1, 2, 59}) EXPECT_EQ(shown.pixel(50, y), qRgb(0, 0, 0)) << y;
    }
}

TEST(GifBackendTest, OneByOneCheckerboardFittedIntoTheBoxComesOutFlat) {
    const Indexed board = indexed(checkerboard(QSize(4000, 3000)));
    // Interlaced rows arrive in four passes, so neighbouring rows that must average out are far
    // apart in the file.
    for (const bool interlaced : {false, true}) {
        const QByteArray bytes = gifBytes(board, {"board", {}, {}, interlaced});
        for (const QSize box : {QSize(337, 233), QSize(1017, 567)})
            EXPECT_LE(spreadFromMean(decodeBytes(gifBackend(), bytes, fitted(board.size, box))),
                      3.0)
                << interlaced << ' ' << box.width();
    }
}

TEST(GifBackendTest, PhotoFittedIsWithinOneLevelRmsOfTheExactAreaAverageOfItsFullDecode) {
    const QByteArray bytes = gifBytes(indexed(photoLike(QSize(1600, 1200))), {"photo"});
    QTemporaryDir dir;
    QFile file(dir.filePath("photo.gif"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    // Flushes the data, since the reader opens the file again by name.
    file.close();
    const QImage full = QImageReader(file.fileName()).read();  // Qt's own GIF reader
    // A failed read gives a null image and stops the test here, before any comparison.
    ASSERT_EQ(full.size(), QSize(1600, 1200));
    for (const QSize box : {QSize(337, 233), QSize(1017, 567)})
        EXPECT_LE(
            rmsFromAreaAverage(decodeBytes(gifBackend(), bytes, fitted(full.size(), box)), full),
            1.0)
            << box.width();
}

TEST(GifBackendTest, TruncatedFileGivesTheRowsDecodedOr481WithoutAny) {
    // Every row its own colour, with enough texture that the pixels take most of the file.
    const QImage rows = [] {
        QImage image(64, 200, QImage::Format_Indexed8);
        QList<QRgb> colours;
        for (int i = 0; i < 256; ++i) colours << qRgb(i, 255 - i, (i * 7) % 256);
        image.setColorTable(colours);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 64; ++x) image.scanLine(y)[x] = uchar(y);
        return image;
    }();
    Indexed frame{rows.size(), {}, rows.colorTable()};
    for (int y = 0; y < rows.height(); ++y)
        frame.indices.insert(frame.indices.end(), rows.constScanLine(y),
                             rows.constScanLine(y) + rows.width());
    // Gives the source row whose colour is shown at row y. Red differs in every palette entry, so
    // the match is unique. Black is not in the palette, as red and green add up to 255, so an
    // unreached black row gives -1.
    auto rowShown = [&](const QImage& shown, int y) {
        return int(frame.palette.indexOf(shown.pixel(0, y) | 0xFF000000u));
    };

    {
        SCOPED_TRACE("rows top to bottom");
        const QByteArray bytes = gifBytes(frame, {"plain"});
        const QImage shown = decodeBytes(gifBackend(), bytes.left(bytes.size() / 2));
        ASSERT_EQ(shown.size(), rows.size());
        // Counts the rows from the top that show their own colour, up to the first that doesn't.
        int decoded = 0;
        while (decoded < 200 && rowShown(shown, decoded) == decoded) ++decoded;
        EXPECT_GT(decoded, 20);
        EXPECT_LT(decoded, 200);
        EXPECT_EQ(shown.pixel(0, 199), qRgb(0, 0, 0)) << "rows not reached stay black";
    }
    {
        SCOPED_TRACE("interlaced");
        const QByteArray bytes = gifBytes(frame, {"interlaced", {}, {}, true});
        const QImage shown = decodeBytes(gifBackend(), bytes.left(bytes.size() * 2 / 3));
        ASSERT_EQ(shown.size(), rows.size());
        int repeated = 0;
        for (int y = 0; y < 200; ++y) {
            const int from = rowShown(shown, y);
            // A row not yet decoded may repeat one from an earlier pass above it. With the last
            // pass cut, row 101 can show row 100; after the first pass alone, row 7 would show row
            // 0, the furthest allowed.
            EXPECT_TRUE(from <= y && y - from < 8) << y << " shows row " << from;
            repeated += from != y;
        }
        EXPECT_GT(repeated, 0) << "the last pass was cut";
    }
    const QByteArray bytes = gifBytes(frame, {"plain"});
    // Eight bytes hold the signature and the screen's width but not its height, so even the header
    // can't be read.
    EXPECT_EQ(errorOf([&] { headerOf(gifBackend(), bytes.left(8)); }), err::kInvalidPicture);
    const qsizetype pixels = bytes.indexOf(',');  // the image descriptor
    ASSERT_GT(pixels, 0);
    EXPECT_EQ(errorOf([&] { decodeBytes(gifBackend(), bytes.left(pixels + 5)); }),
              err::kInvalidPicture);
}

}  // namespace
}  // namespace quorvane::pictures
