// The SVG backend on documents written here: recognition by content, the stored size (given,
// from the viewBox, or 1024 on the longer side for a picture without either), fitted and
// zoomed regions drawn sharp at their scale, SVGZ, files that are cut short or broken, and
// references out of the file, which draw nothing.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "pictures/backend_checks.h"
#include "pictures/core/backends.h"
#include "pictures/formats/svg/svg_head.h"
#include "pictures/picture_loader.h"
#include "platform/errors.h"

namespace quorvane::pictures {
namespace {

using namespace testing;

// The root tag is left open, ending in a space, so that callers add their own size or viewBox and
// close it themselves.
constexpr char kOpen[] = R"(<svg xmlns="http://www.w3.org/2000/svg" )";

// A picture of `size` whose left half is red and right half blue: a hard edge in the middle.
QByteArray halves(QSize size = QSize(200, 100)) {
    // The width should be even. Each rectangle is w / 2 wide, so at 201 they would cover 200
    // columns and leave the last one transparent.
    const int w = size.width(), h = size.height();
    return QByteArray(kOpen) +
           QStringLiteral(R"(width="%1" height="%2">)"
                          R"(<rect width="%3" height="%2" fill="#ff0000"/>)"
                          R"(<rect x="%3" width="%3" height="%2" fill="#0000ff"/></svg>)")
               .arg(w)
               .arg(h)
               .arg(w / 2)
               .toUtf8();
}

QByteArray gzipped(const QByteArray& bytes) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer, which is what SVGZ
    // is, in place of its own wrapper.
    deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream, and gives room enough for the single Z_FINISH
    // call to write everything. The array is cut to the length really written afterwards.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// The margins leave room for a few levels of rounding. Alpha is tested as well, so that a pixel
// nothing was drawn on is neither red nor blue, and so is a mix of the two at the edge, such as
// (128, 0, 128).
bool isRed(QRgb p) { return qRed(p) > 250 && qGreen(p) < 5 && qBlue(p) < 5 && qAlpha(p) > 250; }
bool isBlue(QRgb p) { return qBlue(p) > 250 && qGreen(p) < 5 && qRed(p) < 5 && qAlpha(p) > 250; }

// The columns of the row that are neither pure red nor pure blue: the edge's width.
int blurredColumns(const QImage& image, int y) {
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        if (!isRed(image.pixel(x, y)) && !isBlue(image.pixel(x, y))) ++count;
    return count;
}

TEST(SvgBackendTest, RecognisesSvgTextAndSvgzAndNothingElse) {
    // White space alone is decided by length: 64 spaces may be the start of a longer file with its
    // markup still to come, while a few characters are the whole file, which then has none. For
    // SVGZ the compressed text has to be looked into, since gzipped plain text is refused.
    const struct {
        const char* name;
        QByteArray head;
        bool svg;
    } cases[] = {
        {"svg element", "<svg xmlns=\"http://www.w3.org/2000/svg\">", true},
        {"xml declaration", "<?xml version=\"1.0\"?>\n<svg>", true},
        {"bom and white space", "\xEF\xBB\xBF  \n\t<svg>", true},
        {"doctype", "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\"", true},
        {"comment", "<!-- drawn by hand -->", true},
        {"prefixed root", "<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\">", true},
        {"svgz", gzipped(halves()).first(64), true},
        {"svgz of a short file", gzipped("<svg/>"), true},
        {"white space, the file going on", QByteArray(64, ' '), true},
        {"a short file of white space", "  \n ", false},
        {"html", "<html><body>", false},
        {"svg-like word", "<svgfoo>", false},
        {"plain text", "svg is a format", false},
        {"gzipped text", gzipped("just words, no markup"), false},
        {"png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false},
        {"gif", "GIF89a", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(svg_head::showsSvg(c.head), c.svg) << c.name;
    // The one list asks the SVG backend, and no other backend takes its files.
    for (const Backend* backend : backends())
        EXPECT_EQ(backend->recognises(halves().first(64)), backend == &svgBackend())
            << backend->name();
}

TEST(SvgBackendTest, StoredSizeIsTheGivenSizeOrTheViewBoxOr1024OnTheLongerSide) {
    // An inch is 96 pixels, so 2in x 1in is stored as 192 x 96. Percentages have nothing to be a
    // part of, so the viewBox decides. With neither, the bounds of the drawing give the shape: 300
    // x 150 is scaled by 1024 / 300 to 1024 x 512, and an empty drawing becomes a square.
    const struct {
        const char* name;
        QByteArray svg;
        QSize stored;
    } cases[] = {
        {"pixels", halves(QSize(200, 100)), QSize(200, 100)},
        {"units", QByteArray(kOpen) + R"(width="2in" height="1in"/>)", QSize(192, 96)},
        {"viewBox",
         QByteArray(kOpen) + R"(viewBox="0 0 50 25"><rect width="50" height="5"/></svg>)",
         QSize(50, 25)},
        {"percent with viewBox",
         QByteArray(kOpen) + R"(width="100%" height="100%" viewBox="0 0 40 80"/>)", QSize(40, 80)},
        {"neither, drawing 300 x 150",
         QByteArray(kOpen) + R"(><rect x="10" y="20" width="300" height="150"/></svg>)",
         QSize(1024, 512)},
        {"neither, tall drawing", QByteArray(kOpen) + R"(><rect width="60" height="120"/></svg>)",
         QSize(512, 1024)},
        {"neither, nothing drawn", QByteArray(kOpen) + "/>", QSize(1024, 1024)},
    };
    for (const auto& c : cases) {
        const Header header = headerOf(svgBackend(), c.svg);
        EXPECT_EQ(header.stored, c.stored) << c.name;
        EXPECT_TRUE(header.scalable) << c.name;
    }
}

TEST(SvgBackendTest, UnsizedDrawingFillsItsStoredSize) {
    const QByteArray svg =
        QByteArray(kOpen) + R"(><rect x="10" y="20" width="300" height="150" fill="red"/></svg>)";
    const QImage image = decodeBytes(svgBackend(), svg);
    ASSERT_EQ(image.size(), QSize(1024, 512));
    // The drawing starts at (10, 20), so the corners are red only if that offset is taken away and
    // the 300 x 150 are scaled by about 3.41 to fill the picture.
    for (const QPoint p : {QPoint(1, 1), QPoint(1022, 510), QPoint(512, 256)})
        EXPECT_TRUE(isRed(image.pixel(p))) << p.x() << "," << p.y();
}

TEST(SvgBackendTest, FittedAndZoomedRegionsAreDrawnAtTheirScaleWithAHardEdge) {
    const QByteArray svg = halves();
    // The edge lies at x = 100 in the document, so its output column is (100 - clip.x) * out.width
    // / clip.width. For the odd corner that is (100 - 93) * 168 / 21 = 56, and at 3200 % it is
    // (100 - 98) * 128 / 4 = 64.
    const struct {
        const char* name;
        QRect clip;
        QSize out;
        int edgeAt;  // the output column the edge lies at
    } cases[] = {
        {"fitted", QRect(0, 0, 200, 100), QSize(100, 50), 50},
        {"100 %", QRect(0, 0, 200, 100), QSize(200, 100), 100},
        {"800 % about the edge", QRect(90, 40, 20, 10), QSize(160, 80), 80},
        {"800 % at an odd corner", QRect(93, 37, 21, 13), QSize(168, 104), 56},
        {"3200 %", QRect(98, 0, 4, 4), QSize(128, 128), 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = decodeBytes(svgBackend(), svg, c.out, c.clip);
        ASSERT_EQ(image.size(), c.out);
        for (int y : {0, c.out.height() / 2, c.out.height() - 1}) {
            // One mixed column is allowed for antialiasing. A bitmap drawn at 100 % and smoothly
            // enlarged eight times would spread the edge over several.
            EXPECT_LE(blurredColumns(image, y), 1);
            // Together with the line below, this leaves only the columns edgeAt - 1 and edgeAt
            // open to mixing, so an edge drawn at the wrong place fails even when it is sharp.
            EXPECT_TRUE(isRed(image.pixel(c.edgeAt - 2, y)));
            EXPECT_TRUE(isBlue(image.pixel(c.edgeAt + 1, y)));
        }
    }
}

TEST(SvgBackendTest, SvgzDrawsAsItsDocument) {
    const QByteArray svg = halves();
    // QImage's comparison is by pixel, so unpacking must change nothing in the drawing.
    EXPECT_EQ(decodeBytes(svgBackend(), gzipped(svg), QSize(100, 50)),
              decodeBytes(svgBackend(), svg, QSize(100, 50)));
}

class SvgFileTest : public ::testing::Test {
protected:
    // The file is closed when the QFile goes out of scope, so its content is on disk before a
    // caller opens the returned path. Writing a name a second time replaces the earlier content.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile file(dir_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QTemporaryDir dir_;
};

TEST_F(SvgFileTest, TheLoaderDrawsAZoomedRegionBeyond100PercentAtItsScale) {
    Picture picture = picture_loader::open(write("halves.svg", halves()));
    EXPECT_EQ(picture.size, QSize(200, 100));
    EXPECT_TRUE(picture.scalable);
    picture_loader::decodeRegion(picture, QRect(90, 40, 20, 10), QSize(160, 80));
    ASSERT_EQ(picture.pixels.size(), QSize(160, 80));
    // The region stays in picture pixels, while the size of the pixels is that of the output,
    // eight times as large.
    EXPECT_EQ(picture.region, QRect(90, 40, 20, 10));
    EXPECT_LE(blurredColumns(picture.pixels, 40), 1);
    // Fitted into a box larger than its own size, it is drawn at the box's size.
    picture_loader::decode(picture, QSize(800, 400));
    EXPECT_EQ(picture.pixels.size(), QSize(800, 400));
}

TEST_F(SvgFileTest, AnAnimationShowsItsFirstStateAndLateMarkupShowsToo) {
    // The rectangle moves from x = 0 to x = 20 and stays there. Red at column 2 therefore shows
    // the state at the start; at the end of the animation that column would be empty and column 37
    // red.
    const QByteArray animated =
        QByteArray(kOpen) +
        R"(width="40" height="20"><rect width="20" height="20" fill="#ff0000">)"
        R"(<animate attributeName="x" from="0" to="20" dur="1s" fill="freeze"/></rect></svg>)";
    // The spaces push the markup past the first 64 bytes, so the file has to be accepted on a head
    // of nothing but white space.
    const QByteArray late = QByteArray(100, ' ') + '\n' + halves(QSize(40, 20));
    for (const QByteArray& svg : {animated, late}) {
        Picture picture = picture_loader::open(write("drawing.svg", svg));
        picture_loader::decode(picture, QSize(40, 20));
        EXPECT_TRUE(isRed(picture.pixels.pixel(2, 10)));
        EXPECT_FALSE(isRed(picture.pixels.pixel(37, 10)));
    }
}

TEST_F(SvgFileTest, TruncatedAndCorruptFilesAre481) {
    const QByteArray svg = halves();
    const QByteArray svgz = gzipped(svg);
    QByteArray corrupt = svg;
    // The control character 0x01 is not allowed in XML 1.0, and a byte 0xff never occurs in UTF-8,
    // so both rectangles become malformed markup.
    corrupt.replace("<rect", "<re\x01\xff<ct");
    QByteArray corruptZ = svgz;
    // The first 12 bytes and the 8 byte trailer are left alone, so the file still begins as gzip
    // and fails only in its compressed data. XOR with a value other than zero changes each byte it
    // touches.
    for (qsizetype i = 12; i < corruptZ.size() - 8; i += 3) corruptZ[i] = char(corruptZ[i] ^ 0x5a);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"truncated", svg.first(svg.size() / 2)},
        {"truncated svgz", svgz.first(svgz.size() / 2)},
        {"corrupt", corrupt},
        {"corrupt svgz", corruptZ},
        {"no svg root", "<?xml version=\"1.0\"?><html/>"},
        {"head only", "<svg"},
        // librsvg reads no external entity: the document refers to one it does not define.
        {"external entity", R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY passwd SYSTEM )"
                            R"("file:///etc/passwd">]><svg xmlns="http://www.w3.org/2000/svg" )"
                            R"(width="10" height="10"><text y="9">&passwd;</text></svg>)"},
    };
    for (const auto& c : cases) {
        const QString path = write(QString::fromLatin1(c.name) + ".svg", c.bytes);
        // Opening and decoding are both inside the call, because some of the damage may be found
        // when the size is read and some only when the picture is drawn.
        EXPECT_EQ(errorOf([&] {
                      Picture picture = picture_loader::open(path);
                      picture_loader::decode(picture, QSize(100, 50));
                  }),
                  err::kInvalidPicture)
            << c.name;
    }
}

// A 100 x 100 picture: green with text of its own on the left, and on the right where outside
// things would show.
TEST_F(SvgFileTest, ReferencesOutOfTheFileDrawNothingWhileTheRestDoes) {
    // The neighbours really exist beside the SVG, so an empty right half shows that the references
    // were not followed, and not merely that there was nothing to find.
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    red.save(dir_.filePath("neighbour.png"));
    write("neighbour.txt", "NEIGHBOUR TEXT WWWWWWWWWWWWWWWW");
    const QString neighbour = QDir(dir_.path()).absoluteFilePath("neighbour.png");
    // The literal is broken off inside an href so that the absolute path of the neighbour can be
    // put in. The same picture is thus referred to by a relative name and by a file URL.
    const QByteArray svg = QByteArray(R"(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
     xmlns:xi="http://www.w3.org/2001/XInclude" width="100" height="100">
  <rect width="50" height="100" fill="#00ff00"/>
  <text x="14" y="50" font-size="14" fill="black">WW</text>
  <image x="50" y="0" width="50" height="20" href="neighbour.png"/>
  <image x="50" y="20" width="50" height="20" xlink:href="file://)") +
                           neighbour.toUtf8() + R"("/>
  <image x="50" y="40" width="50" height="10" href="file:///etc/passwd"/>
  <text x="50" y="75" font-size="12" fill="black"><xi:include href="/etc/passwd" parse="text"/></text>
  <text x="50" y="90" font-size="12" fill="black"><xi:include href="neighbour.txt" parse="text"/></text>
  <image x="50" y="90" width="50" height="10" href="http://127.0.0.1:9/picture.png"/>
</svg>)";
    Picture picture = picture_loader::open(write("outside.svg", svg));
    picture_loader::decode(picture, QSize(100, 100));
    // In unpremultiplied ARGB32 each pixel can be compared with qRgb values, whose alpha is 255,
    // and its alpha read by itself.
    const QImage image = picture.pixels.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(100, 100));
    int drawnOnTheRight = 0, text = 0;
    for (int y = 0; y < 100; ++y) {
        // Column 10 is left of the text, so it must be plain opaque green in each row; a document
        // refused or drawn only in part would fail here.
        EXPECT_EQ(image.pixel(10, y), qRgb(0, 255, 0)) << y;
        // Black letters on the green ground pull the green channel below 128, which is how text
        // pixels are counted.
        for (int x = 14; x < 50; ++x)
            if (qGreen(image.pixel(x, y)) < 128) ++text;
        // The right half has no background of its own, so a pixel with any alpha there can only
        // come from one of the outside references.
        for (int x = 50; x < 100; ++x)
            if (qAlpha(image.pixel(x, y)) != 0) ++drawnOnTheRight;
    }
    EXPECT_GT(text, 20);  // the file's own text is drawn
    EXPECT_EQ(drawnOnTheRight, 0);
}

}  // namespace
}  // namespace quorvane::pictures
