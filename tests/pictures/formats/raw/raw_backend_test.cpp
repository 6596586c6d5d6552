// Camera RAW through LibRaw, with DNG files the tests write: the embedded preview when it has the
// pixels shown, the developed raw data otherwise (a Bayer mosaic at half size and in full, linear
// RGB), the file's orientation, broken files refused, and ordinary TIFF files left to the TIFF
// backend.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include "pictures/core/backend.h"
#include "pictures/picture_loader.h"
#include "support/raw_pictures.h"
#include "support/test_pictures.h"
#include "support/vb_errors.h"

namespace quorvane {
namespace {

using testing::DngOptions;

// The values index the tables in nameOf and rgbOf, so all three must keep the same order. Yellow
// is in no quadrant of the scene; a preview filled with it can be told from developed raw data.
enum Colour { kRed, kGreen, kBlue, kWhite, kYellow };

const char* nameOf(Colour c) {
    static const char* names[] = {"red", "green", "blue", "white", "yellow"};
    return names[c];
}

// The colours lie far apart, so that a developed pixel may drift by some levels and nearest still
// names the right one.
QRgb rgbOf(Colour c) {
    static const QRgb rgbs[] = {qRgb(200, 40, 40), qRgb(40, 200, 40), qRgb(40, 40, 200),
                                qRgb(230, 230, 230), qRgb(220, 220, 40)};
    return rgbs[c];
}

// Quadrants: red top left, green top right, blue bottom left, white bottom right.
testing::Scene quadrants(QSize size) {
    // The size is captured by value because the returned scene is called after this function has
    // ended. At 64 x 48, column 32 is the first on the right and row 24 the first at the bottom.
    return [size](int x, int y) {
        const bool right = x >= size.width() / 2, bottom = y >= size.height() / 2;
        return rgbOf(bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed));
    };
}

// The colour a pixel is nearest to, of the five.
Colour nearest(QRgb p) {
    // Works by the squared distance in RGB. The start value 1 << 30 is above the largest possible
    // distance, 3 * 255 * 255 = 195075, so the first colour always replaces it. A pixel of (170,
    // 60, 60) is 900 + 400 + 400 = 1700 from red and 28500 from yellow, so it counts as red. On a
    // tie the earlier colour stays.
    Colour best = kRed;
    int bestDistance = 1 << 30;
    for (Colour c : {kRed, kGreen, kBlue, kWhite, kYellow}) {
        const QRgb q = rgbOf(c);
        const int d = (qRed(p) - qRed(q)) * (qRed(p) - qRed(q)) +
                      (qGreen(p) - qGreen(q)) * (qGreen(p) - qGreen(q)) +
                      (qBlue(p) - qBlue(q)) * (qBlue(p) - qBlue(q));
        if (d < bestDistance) bestDistance = d, best = c;
    }
    return best;
}

// The colours at the middle of the picture's quadrants: top left, top right, bottom left,
// bottom right.
std::string quadrantColours(const QImage& image) {
    std::string out;
    // Samples are taken at a quarter and three quarters of each side, far from the edges between
    // quadrants, where interpolation and scaling mix colours. A 64 x 48 picture is read at (16,
    // 12), (48, 12), (16, 36) and (48, 36).
    const int w = image.width(), h = image.height();
    for (const QPoint p : {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4), QPoint(w / 4, 3 * h / 4),
                           QPoint(3 * w / 4, 3 * h / 4)}) {
        if (!out.empty()) out += ' ';
        out += nameOf(nearest(image.pixel(p)));
    }
    return out;
}

// Gives each test a directory of its own, removed with the fixture, and takes files through the
// same two loader calls: open, which finds the upright size, then decodeRegion, which fills the
// pixels.
class RawBackendTest : public ::testing::Test {
protected:
    QString write(const QString& name, const DngOptions& options) {
        const QString file = dir.filePath(name);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and so works
        // only in functions returning void.
        EXPECT_TRUE(testing::writeDng(file, options));
        return file;
    }
    static QImage shown(const QString& file, QSize size, QRect region = {}) {
        Picture picture = picture_loader::open(file);
        // A null region can only be replaced once the file is open, because the size it stands for
        // comes from the opened picture, after any turn by its orientation.
        if (region.isNull()) region = QRect(QPoint(), picture.size);
        picture_loader::decodeRegion(picture, region, size);
        return picture.pixels;
    }
    QTemporaryDir dir;
};

TEST_F(RawBackendTest, RawDataIsDevelopedAtTheSizeShown) {
    const QSize size(64, 48);
    // A region is given in picture pixels and out is the size it is drawn at, so {32, 0, 32, 48}
    // into {16, 24} is the right half at half scale. That half holds green above white, and its
    // four samples therefore read green green white white.
    const struct {
        const char* name;
        bool mosaic;
        QRect region;  // of the picture; null: all of it
        QSize out;
        const char* colours;
    } cases[] = {
        {"mosaic-100", true, {}, {64, 48}, "red green blue white"},
        {"mosaic-half", true, {}, {32, 24}, "red green blue white"},
        {"mosaic-quarter", true, {}, {16, 12}, "red green blue white"},
        {"mosaic-right-half-100", true, {32, 0, 32, 48}, {32, 48}, "green green white white"},
        {"mosaic-right-half-at-half", true, {32, 0, 32, 48}, {16, 24}, "green green white white"},
        {"linear-100", false, {}, {64, 48}, "red green blue white"},
        {"linear-half", false, {}, {32, 24}, "red green blue white"},
        {"linear-bottom-half-100", false, {0, 24, 64, 24}, {64, 24}, "blue white blue white"},
    };
    for (const auto& c : cases) {
        DngOptions options;
        options.size = size;
        options.scene = quadrants(size);
        options.mosaic = c.mosaic;
        const QString file = write(QString(c.name) + ".dng", options);
        EXPECT_EQ(picture_loader::open(file).size, size) << c.name;
        const QImage image = shown(file, c.out, c.region);
        // Fatal, because the colours are sampled at positions worked out from the image's own size
        // and would mean little at another size.
        ASSERT_EQ(image.size(), c.out) << c.name;
        EXPECT_EQ(quadrantColours(image), c.colours) << c.name;
    }
}

TEST_F(RawBackendTest, PartsOfAZoomedViewMatchTheWholePictureAtTheSameScale) {
    const QSize size(160, 120);
    DngOptions options;
    options.size = size;
    options.scene = testing::sceneOf(testing::makeTestImage(size));
    const QString file = write("parts.dng", options);
    const QImage whole = shown(file, size);
    const QImage wholeHalf = shown(file, size / 2);
    // The last part starts at odd coordinates, where a mosaic's pattern is out of step with an
    // even start, and ends exactly at the picture's corner: 101 + 59 = 160 and 77 + 43 = 120.
    for (const QRect part : {QRect(40, 30, 50, 40), QRect(0, 0, 64, 64), QRect(101, 77, 59, 43)}) {
        const QString name =
            QString("%1,%2 %3x%4").arg(part.x()).arg(part.y()).arg(part.width()).arg(part.height());
        // A part developed by itself may differ from the same cut of the whole by one level at
        // most; more would show as seams when a view is put together from parts.
        EXPECT_LE(testing::maxDifference(shown(file, part.size(), part), whole.copy(part)), 1)
            << name.toStdString();
        // At half size, a part of even position and size.
        const QRect even(part.x() & ~1, part.y() & ~1, part.width() & ~1, part.height() & ~1);
        // Position and size are even by now, so halving them loses nothing. QRect(101, 77, 59, 43)
        // becomes (100, 76, 58, 42) and then (50, 38, 29, 21), which is where the same pixels lie
        // in the whole picture at half size.
        const QRect halved(even.topLeft() / 2, even.size() / 2);
        EXPECT_LE(testing::maxDifference(shown(file, halved.size(), even), wholeHalf.copy(halved)),
                  1)
            << name.toStdString() << " at half size";
    }
}

TEST_F(RawBackendTest, PreviewShowsWhenItHasThePixelsShownAndTheRawDataBeyondIt) {
    const QSize size(128, 96);
    DngOptions options;
    options.size = size;
    options.scene = quadrants(size);
    // A preview unlike the scene: yellow, so that the test sees which of the two is shown.
    QImage preview(64, 48, QImage::Format_RGB32);
    preview.fill(rgbOf(kYellow));
    options.preview = preview;
    const QString file = write("preview.dng", options);
    // The preview has half the picture's pixels each way, so the whole at 64 x 48 is the largest
    // request it can serve without being enlarged.
    EXPECT_EQ(quadrantColours(shown(file, {64, 48})), "yellow yellow yellow yellow");
    EXPECT_EQ(quadrantColours(shown(file, {40, 30})), "yellow yellow yellow yellow");
    // Zoomed beyond the preview: developed from the raw data.
    EXPECT_EQ(quadrantColours(shown(file, {128, 96})), "red green blue white");
    // This size is below the full 128 x 96, but above the preview's 64 x 48, so it too has to be
    // developed.
    EXPECT_EQ(quadrantColours(shown(file, {96, 72})), "red green blue white");
    // A part that the preview has at the size shown.
    EXPECT_EQ(quadrantColours(shown(file, {32, 24}, {0, 0, 64, 48})),
              "yellow yellow yellow yellow");
    // The region is the top left quadrant, of which the preview holds only 32 x 24 pixels. At 64 x
    // 48 it has to be developed, and it is red at all four samples.
    EXPECT_EQ(quadrantColours(shown(file, {64, 48}, {0, 0, 64, 48})), "red red red red");
}

// The decoding worker gives a decode room beyond its own address space when the loader says it
// holds the whole frame: a picture shown from its preview does not, one developed does. Asked
// of a turned file, whose requests are turned before the backend sees them.
TEST_F(RawBackendTest, OnlyADevelopedPictureHoldsTheWholeFrame) {
    const QSize size(128, 96);
    DngOptions options;
    options.size = size;
    options.scene = quadrants(size);
    options.orientation = 6;  // upright 96 x 128
    QImage preview(64, 48, QImage::Format_RGB32);
    preview.fill(rgbOf(kYellow));
    options.preview = preview;
    const QString file = write("turned-preview.dng", options);
    // Upright, the preview is 48 x 64, so the first two requests are within it and the next two
    // are beyond it. Of the region 48 x 64 it holds 24 x 32 pixels: the fifth request asks for
    // exactly that, and the last for one row more, just past the limit.
    const struct {
        QSize out;
        QRect region;  // of the upright picture; null: the whole
    } requests[] = {
        {{48, 64}, {}},
        {{30, 40}, {}},
        {{96, 128}, {}},
        {{60, 80}, {}},
        {{24, 32}, {0, 0, 48, 64}},
        {{48, 64}, {0, 0, 48, 64}},
        {{24, 33}, {0, 0, 48, 64}},
    };
    for (const auto& r : requests) {
        Picture picture = picture_loader::open(file);
        ASSERT_EQ(picture.size, QSize(96, 128));
        const QRect region = r.region.isNull() ? QRect(QPoint(), picture.size) : r.region;
        QFile device(file);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const bool holds = picture_loader::holdsWholeFrame(picture, device, region, r.out);
        const bool fromPreview =
            quadrantColours(shown(file, r.out, region)) == "yellow yellow yellow yellow";
        // No expected answer is listed per request. What holdsWholeFrame says is set against the
        // picture really drawn, and exactly one of the two may be true: the whole frame is held,
        // or the yellow preview was shown.
        EXPECT_NE(holds, fromPreview) << r.out.width() << "x" << r.out.height();
    }
}

TEST_F(RawBackendTest, OrientationTurnsThePreviewAndTheDevelopedPictureAlike) {
    const QSize size(64, 48);
    // The preview shows the scene, so that both paths show the same quadrants.
    QImage scene(size, QImage::Format_RGB32);
    // The preview is painted at the full 64 x 48, so that it is large enough for both sizes asked
    // for below and the raw data is only needed when there is no preview.
    const testing::Scene quarters = quadrants(size);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) scene.setPixel(x, y, quarters(x, y));
    // The colours follow from moving the stored quadrants. Orientation 6 turns the picture a
    // quarter clockwise: the bottom left blue comes to the top left, the top left red to the top
    // right, giving blue red white green. 8 turns it the other way, 3 by half, and 2 mirrors left
    // and right. Only the quarter turns swap width and height.
    const struct {
        int orientation;
        QSize upright;
        const char* colours;
    } cases[] = {
        {1, {64, 48}, "red green blue white"}, {3, {64, 48}, "white blue green red"},
        {6, {48, 64}, "blue red white green"}, {8, {48, 64}, "green white red blue"},
        {2, {64, 48}, "green red white blue"},
    };
    for (const auto& c : cases)
        for (const bool withPreview : {false, true}) {
            DngOptions options;
            options.size = size;
            options.scene = quarters;
            options.orientation = c.orientation;
            if (withPreview) options.preview = scene;
            const QString name = QString("turned-%1-%2.dng").arg(c.orientation).arg(withPreview);
            const QString file = write(name, options);
            const Picture picture = picture_loader::open(file);
            EXPECT_EQ(picture.size, c.upright) << name.toStdString();
            EXPECT_EQ(quadrantColours(shown(file, c.upright / 2)), c.colours) << name.toStdString();
            EXPECT_EQ(quadrantColours(shown(file, c.upright)), c.colours) << name.toStdString();
        }
}

TEST_F(RawBackendTest, TruncatedOrCorruptFilesAreRefused) {
    const QSize size(64, 48);
    DngOptions options;
    options.size = size;
    options.scene = quadrants(size);
    QImage preview(32, 24, QImage::Format_RGB32);
    preview.fill(rgbOf(kYellow));
    options.preview = preview;
    const QByteArray good = testing::makeDng(options);
    // The raw data comes last: its strip offset and the width of the main directory.
    auto withLong = [&](quint16 tag, quint32 value) {
        QByteArray bytes = good;
        // The main directory starts at byte 8 with a two byte count, low byte first. Its entries
        // follow from byte 10, 12 bytes each: the tag in the first two and the value in the last
        // four. Entry 2 thus starts at byte 34 and its value at 42. A tag that is not found leaves
        // the bytes unchanged.
        const int count = bytes[8] | (bytes[9] << 8);
        for (int i = 0; i < count; ++i) {
            char* entry = bytes.data() + 10 + 12 * i;
            if (quint16(quint8(entry[0]) | (quint8(entry[1]) << 8)) != tag) continue;
            for (int k = 0; k < 4; ++k) entry[8 + k] = char((value >> (8 * k)) & 0xFF);
        }
        return bytes;
    };
    QByteArray scrambled = good;
    // Starting at byte 10 keeps the file's head and the entry count, so the file still looks like
    // a TIFF while its entries are nonsense.
    for (int i = 10; i < 200; ++i) scrambled[i] = char(i * 37);
    // A row of raw data is 64 * 2 = 128 bytes, so the first case loses ten rows, 1280 bytes. The
    // third loses all 6144 bytes of raw data, with the preview before them left whole.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut-in-raw-data", good.left(good.size() - size.width() * 2 * 10)},
        {"cut-by-one-byte", good.left(good.size() - 1)},
        {"cut-after-preview", good.left(good.size() - size.width() * size.height() * 2)},
        {"cut-in-directory", good.left(60)},
        {"strip-beyond-the-end", withLong(273, quint32(good.size()))},
        {"no-width", withLong(256, 0)},
        {"directories-scrambled", scrambled},
    };
    for (const auto& c : cases) {
        const QString file = dir.filePath(QString(c.name) + ".dng");
        ASSERT_TRUE(testing::writeBytes(file, c.bytes));
        // Both sizes are asked for because they take different paths: the 32 x 24 preview could
        // serve the first, while the second needs the raw data. Damage to the raw data must be
        // refused even where the preview would be enough.
        EXPECT_EQ(testing::errorOf([&] { shown(file, {32, 24}); }), 481) << c.name;
        EXPECT_EQ(testing::errorOf([&] { shown(file, {64, 48}); }), 481) << c.name;
    }
}

const char* backendNameOf(const QByteArray& bytes) {
    // QBuffer takes a pointer to a byte array it may change, so it is given a copy that lives as
    // long as the buffer.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const pictures::Backend* backend = pictures::backendFor(buffer);
    return backend ? backend->name() : "none";
}

TEST_F(RawBackendTest, EachRawHeadIsRawAndOrdinaryTiffStaysTiff) {
    DngOptions options;
    options.scene = quadrants(options.size);
    const QImage picture = testing::makeTestImage({40, 30});
    // The padding makes each bare signature longer than the signature itself, as the start of a
    // real file would be. The cr2, rw2 and cr3 heads are built with an explicit length, since a
    // plain literal would end at its first zero byte.
    auto headed = [](QByteArray head) { return head + QByteArray(64, '\0'); };
    // The tiff rows mark the limit from the other side: neither a picture in a sub-directory nor a
    // camera maker's name is enough to make a file raw.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* backend;
    } cases[] = {
        {"dng", testing::makeDng(options), "raw"},
        {"cr2", headed(QByteArray("II*\0\x10\0\0\0CR\2\0", 12)), "raw"},
        {"orf", headed("IIRO\x08\0\0\0"), "raw"},
        {"orf-motorola", headed("MMOR\0\0\0\x08"), "raw"},
        {"rw2", headed(QByteArray("IIU\0\x08\0\0\0", 8)), "raw"},
        {"raf", headed("FUJIFILMCCD-RAW 0201FF383501"), "raw"},
        {"cr3",
         headed(QByteArray("\0\0\0\x18"
                           "ftypcrx \0\0\0\1",
                           16)),
         "raw"},
        {"nef-cfa-in-a-sub-directory", testing::makeCameraTiff(picture, 32803, 1, false), "raw"},
        {"nef-compressed-in-a-sub-directory", testing::makeCameraTiff(picture, 2, 34713, false),
         "raw"},
        {"arw-compressed-in-a-sub-directory", testing::makeCameraTiff(picture, 32803, 32767, false),
         "raw"},
        {"pef-compressed-in-the-first", testing::makeCameraTiff(picture, 32803, 65535, true),
         "raw"},
        {"linear-raw-in-the-first", testing::makeCameraTiff(picture, 34892, 1, true), "raw"},
        {"grey-tiff-in-a-sub-directory", testing::makeCameraTiff(picture, 1, 1, false), "tiff"},
        {"tiff-from-a-camera", testing::makeTiffWithMake(picture, "NIKON CORPORATION"), "tiff"},
        {"tiff-big-endian-head", headed(QByteArray("MM\0*\0\0\0\x08\0\0", 10)), "tiff"},
    };
    for (const auto& c : cases) EXPECT_STREQ(backendNameOf(c.bytes), c.backend) << c.name;

    // The TIFF a program exported, with the camera's name in it, shows as TIFF shows it.
    const QString file = dir.filePath("exported.tif");
    ASSERT_TRUE(testing::writeBytes(file, testing::makeTiffWithMake(picture, "NIKON CORPORATION")));
    // A difference of 0 shows that the pixels were read as stored and not developed.
    EXPECT_EQ(testing::maxDifference(shown(file, picture.size()),
                                     picture.convertToFormat(QImage::Format_RGB32)),
              0);
}

TEST_F(RawBackendTest, RawFilesAreOfferedByTheirTypesAndNames) {
    const QList<QByteArray> types = picture_loader::mimeTypes();
    const QStringList masks = picture_loader::fileMasks();
    for (const char* type : {"image/x-canon-cr2", "image/x-canon-cr3", "image/x-nikon-nef",
                             "image/x-sony-arw", "image/x-adobe-dng", "image/x-fuji-raf",
                             "image/x-olympus-orf", "image/x-panasonic-rw2", "image/x-pentax-pef"})
        EXPECT_TRUE(types.contains(type)) << type;
    for (const char* mask :
         {"*.cr2", "*.cr3", "*.nef", "*.arw", "*.dng", "*.raf", "*.orf", "*.rw2", "*.pef"})
        EXPECT_TRUE(masks.contains(mask)) << mask;
}

}  // namespace
}  // namespace quorvane
