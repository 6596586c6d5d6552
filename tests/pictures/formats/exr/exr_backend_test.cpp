// The OpenEXR backend on files written here with the OpenEXR library: scanline and tiled files
// of half, float and uint samples, RGB and luminance, with alpha; fitted and in clips at a
// scale, the mipmap or ripmap level that a size reads, scene-linear light tone mapped to sRGB,
// and files cut short or damaged.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>

#include "pictures/backend_checks.h"
#include "pictures/core/backends.h"
#include "pictures/picture_loader.h"
#include "support/exr_pictures.h"

namespace quorvane::pictures {
namespace {

using namespace testing;
using quorvane::testing::exrBytes;
using quorvane::testing::ExrLayout;
using Samples = ExrLayout::Samples;
using Levels = ExrLayout::Levels;

double srgbEncoded(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}
double srgbDecoded(double level) {
    return level <= 0.04045 ? level / 12.92 : std::pow((level + 0.055) / 1.055, 2.4);
}

// Light below 0.4 of white, where the tone map changes nothing: a picture's levels as that
// light, and back.
constexpr double kDim = 0.4;
float dimLight(int level) { return float(srgbDecoded(level / 255.0) * kDim); }
int shownLevel(double light) { return int(std::lround(srgbEncoded(light) * 255)); }

// An EXR of `source` at kDim of its light, and the picture it should show. With alpha the
// source's alpha is kept, its colours premultiplied as OpenEXR stores them.
struct Dimmed {
    QByteArray bytes;
    QImage expected;  // premultiplied
};

Dimmed dimmed(const QImage& source, const ExrLayout& layout) {
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    QImage expected(argb.size(), QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            const int a = layout.alpha ? qAlpha(p) : 255;
            const int g = shownLevel(dimLight(qGreen(p)));
            expected.setPixel(x, y,
                              layout.luminance ? qRgba(g, g, g, a)
                                               : qRgba(shownLevel(dimLight(qRed(p))), g,
                                                       shownLevel(dimLight(qBlue(p))), a));
        }
    // A level's pixel is the mean light of the 2^lx by 2^ly pixels it stands for (of those
    // there are, where a level of a single row or column stands for more).
    const QByteArray bytes = exrBytes(argb.size(), layout, [&](int x, int y, int lx, int ly) {
        std::array<float, 4> sum{};
        float count = 0;
        for (int dy = 0; dy < 1 << ly; ++dy)
            for (int dx = 0; dx < 1 << lx; ++dx) {
                const QPoint at((x << lx) + dx, (y << ly) + dy);
                if (!argb.rect().contains(at)) continue;
                const QRgb p = argb.pixel(at);
                const float a = layout.alpha ? qAlpha(p) / 255.0f : 1.0f;
                const std::array<float, 4> light = {dimLight(qRed(p)) * a, dimLight(qGreen(p)) * a,
                                                    dimLight(qBlue(p)) * a, a};
                for (size_t c = 0; c < 4; ++c) sum[c] += light[c];
                ++count;
            }
        for (float& c : sum) c /= count;
        return sum;
    });
    return {bytes, premultiplied(expected)};
}

// A picture with alpha falling across it, over gradients.
QImage translucent(QSize size) {
    QImage image = photoLike(size).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            image.setPixel(x, y,
                           qRgba(qRed(p), qGreen(p), qBlue(p), 40 + (x * 215) / size.width()));
        }
    return image;
}

// A flat picture of one light.
QByteArray flat(QSize size, std::array<float, 4> light, ExrLayout layout = {}) {
    return exrBytes(size, layout, [&](int, int, int, int) { return light; });
}

TEST(ExrBackend, RecognisesOpenExrByItsMagicNumber) {
    const QByteArray bytes = flat(QSize(4, 4), {0.1f, 0.1f, 0.1f, 1});
    EXPECT_TRUE(exrBackend().recognises(bytes.first(64)));
    EXPECT_FALSE(exrBackend().recognises(QByteArray("v/1\x02", 4)));
    EXPECT_TRUE(picture_loader::mimeTypes().contains("image/x-exr"));
    EXPECT_TRUE(picture_loader::fileMasks().contains("*.exr"));
}

// Each layout shows its pixels whole, fitted, and in a clip at its own size and at a scale.
TEST(ExrBackend, DecodesEveryLayoutWholeFittedAndInClips) {
    const struct {
        const char* what;
        ExrLayout layout;
    } cases[] = {
        {"scanline half, ZIP", {}},
        {"scanline float with alpha, PIZ", {Samples::Float, Levels::Scanlines, true, false, 4}},
        {"scanline half luminance, none", {Samples::Half, Levels::Scanlines, false, true, 0}},
        {"scanline half, DWAB", {Samples::Half, Levels::Scanlines, false, false, 9}},
        {"tiled float, one level", {Samples::Float, Levels::OneTile, false, false, 3, 16}},
        {"tiled half with alpha, mipmap", {Samples::Half, Levels::Mipmap, true, false, 3, 32}},
        {"tiled float, ripmap", {Samples::Float, Levels::Ripmap, false, false, 1, 64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage source =
            c.layout.alpha ? translucent(QSize(301, 203)) : photoLike(QSize(301, 203));
        const Dimmed file = dimmed(source, c.layout);
        ASSERT_FALSE(file.bytes.isEmpty());
        EXPECT_EQ(headerOf(exrBackend(), file.bytes).stored, source.size());
        // DWAB is lossy.
        const double tolerance = c.layout.compression == 9 ? 40 : 2;

        const QImage whole = decodeBytes(exrBackend(), file.bytes);
        EXPECT_EQ(whole.format(), decodedFormat(c.layout.alpha));
        EXPECT_LE(maxDifference(premultiplied(whole), file.expected), tolerance);

        const QSize box(120, 90);
        const QImage shown = decodeBytes(exrBackend(), file.bytes, fitted(source.size(), box));
        EXPECT_EQ(shown.size(), fitted(source.size(), box));
        // A level of a mipmap is the library's average of the picture, not our area average.
        EXPECT_LT(
            rmsFromAreaAverage(shown, file.expected),
            c.layout.levels == Levels::Mipmap || c.layout.levels == Levels::Ripmap ? 4.0 : 1.0);

        const QRect clip(37, 21, 151, 100);
        EXPECT_LE(maxDifference(premultiplied(decodeBytes(exrBackend(), file.bytes, {}, clip)),
                                file.expected.copy(clip)),
                  tolerance);
        const QImage part = decodeBytes(exrBackend(), file.bytes, QSize(151, 50), clip);
        EXPECT_EQ(part.size(), QSize(151, 50));
        EXPECT_LT(rmsFromAreaAverage(part, file.expected.copy(clip)), 4.0);
    }
}

// Mid grey, 0.18 of white, shows as sRGB's mid grey; white and the light above it are tone
// mapped, brighter light brighter, into white well above white; the file's primaries count.
TEST(ExrBackend, ToneMapsSceneLightToSrgb) {
    const auto shown = [](const QByteArray& bytes) {
        return decodeBytes(exrBackend(), bytes).pixel(2, 2);
    };
    EXPECT_EQ(shown(flat(QSize(5, 5), {0.18f, 0.18f, 0.18f, 1})), qRgb(118, 118, 118));
    int previous = qGreen(shown(flat(QSize(5, 5), {0.18f, 0.18f, 0.18f, 1})));
    for (const float light : {0.6f, 1.0f, 2.0f, 3.0f}) {
        const int level = qGreen(shown(flat(QSize(5, 5), {light, light, light, 1})));
        EXPECT_GT(level, previous) << light;
        EXPECT_LT(level, 255) << light;
        previous = level;
    }
    EXPECT_EQ(shown(flat(QSize(5, 5), {20, 20, 20, 1})), qRgb(255, 255, 255));
    EXPECT_EQ(shown(flat(QSize(5, 5), {std::nanf(""), 0, 0, 1})), qRgb(0, 0, 0));

    // Red and green primaries swapped: the red channel is green light.
    ExrLayout swapped;
    swapped.primaries = {0.30, 0.60, 0.64, 0.33, 0.15, 0.06};
    EXPECT_EQ(shown(flat(QSize(5, 5), {0.18f, 0, 0, 1}, swapped)), qRgb(0, 118, 0));

    // uint samples count as light too: 0 and 1 are black and white's tone mapped level.
    ExrLayout uints;
    uints.samples = Samples::Uint;
    EXPECT_EQ(shown(flat(QSize(5, 5), {0, 0, 0, 1}, uints)), qRgb(0, 0, 0));
    EXPECT_EQ(shown(flat(QSize(5, 5), {1, 1, 1, 1}, uints)),
              shown(flat(QSize(5, 5), {1, 1, 1, 1})));
}

// Each level of these files is flat in a light of its own: what a size shows tells the level
// it was read from.
TEST(ExrBackend, ReadsTheLevelThatCoversTheShownSize) {
    const auto levelLight = [](int lx, int ly) { return 0.02f + 0.012f * float(lx + 3 * ly); };
    const QSize size(256, 128);
    for (const Levels levels : {Levels::Mipmap, Levels::Ripmap}) {
        ExrLayout layout;
        layout.levels = levels;
        layout.samples = Samples::Float;
        const QByteArray bytes = exrBytes(size, layout, [&](int, int, int lx, int ly) {
            const float light = levelLight(lx, ly);
            return std::array<float, 4>{light, light, light, 1};
        });
        const struct {
            QSize out;
            QRect clip;
            int mip, lx, ly;  // the level expected: of a mipmap, of a ripmap
        } cases[] = {
            {size, {}, 0, 0, 0},
            {QSize(128, 64), {}, 1, 1, 1},
            {QSize(100, 50), {}, 1, 1, 1},
            {QSize(64, 32), {}, 2, 2, 2},
            {QSize(1, 1), {}, 8, 8, 7},
            {QSize(64, 128), {}, 0, 2, 0},  // a ripmap's level halves one side only
            {QSize(40, 20), QRect(64, 32, 128, 64), 1, 1, 1},
            {QSize(128, 64), QRect(64, 32, 128, 64), 0, 0, 0},
        };
        for (const auto& c : cases) {
            int lx = c.lx, ly = c.ly;
            if (levels == Levels::Mipmap) lx = ly = c.mip;
            SCOPED_TRACE(QStringLiteral("%1 %2x%3")
                             .arg(levels == Levels::Mipmap ? "mipmap" : "ripmap")
                             .arg(c.out.width())
                             .arg(c.out.height())
                             .toStdString());
            const QImage image = decodeBytes(exrBackend(), bytes, c.out, c.clip);
            EXPECT_EQ(image.size(), c.out);
            EXPECT_NEAR(qGreen(image.pixel(0, 0)), shownLevel(levelLight(lx, ly)), 1);
        }
    }
}

// Cut in its pixels, a scanline file shows the rows before the cut; cut before any pixel, in
// its header, or damaged there, a file is refused; damaged pixels never crash.
TEST(ExrBackend, ShowsTheRowsBeforeACutAndRefusesBrokenFiles) {
    ExrLayout plain;
    plain.compression = 0;
    const Dimmed file = dimmed(photoLike(QSize(64, 200)), plain);
    const QImage cut = decodeBytes(exrBackend(), file.bytes.first(file.bytes.size() / 2));
    ASSERT_EQ(cut.size(), QSize(64, 200));
    EXPECT_LE(
        maxDifference(premultiplied(cut.copy(0, 0, 64, 80)), file.expected.copy(0, 0, 64, 80)), 2);
    EXPECT_EQ(cut.pixel(10, 190), qRgb(0, 0, 0));

    ExrLayout tiled;
    tiled.levels = Levels::Mipmap;
    const QByteArray tiles = dimmed(photoLike(QSize(64, 200)), tiled).bytes;
    QByteArray badMagic = file.bytes;
    badMagic[1] = 'x';
    QByteArray badVersion = file.bytes;
    badVersion[4] = 7;
    // An attribute whose size is not its value's, and one that claims more than the file has:
    // the library would read on from the middle of a value, or allocate what it claims.
    const qsizetype window = file.bytes.indexOf(QByteArray("dataWindow\0box2i\0", 17)) + 17;
    QByteArray badSize = file.bytes;
    badSize[window] = 20;
    const QByteArray unknown = QByteArray("huge\0mystery\0", 13) + QByteArray("\0\0\0\x70", 4);
    const QByteArray hugeClaim = file.bytes.first(8) + unknown + file.bytes.mid(8);
    const struct {
        const char* what;
        QByteArray bytes;
        QSize out;
    } refused[] = {
        {"cut in its header", file.bytes.first(40), {}},
        {"cut in its offsets", file.bytes.first(file.bytes.indexOf("\0\0\0\0\0", 300) + 4), {}},
        {"a version 7", badVersion, {}},
        {"a window of 20 bytes", badSize, {}},
        {"an attribute of 1.8 GB", hugeClaim, {}},
        {"tiled and cut before its smaller levels", tiles.first(tiles.size() * 3 / 4), {16, 50}},
    };
    for (const auto& c : refused)
        EXPECT_EQ(errorOf([&] { decodeBytes(exrBackend(), c.bytes, c.out); }), 481) << c.what;
    EXPECT_FALSE(exrBackend().recognises(badMagic.first(64)));

    // Damaged pixel data: a picture of the size asked for, or 481.
    ExrLayout zipped;
    const QByteArray zips = dimmed(photoLike(QSize(64, 200)), zipped).bytes;
    for (int at = zips.size() / 3; at < zips.size(); at += zips.size() / 7) {
        QByteArray damaged = zips;
        for (int i = at; i < std::min<qsizetype>(at + 16, damaged.size()); ++i)
            damaged[i] = char(i * 37);
        try {
            EXPECT_EQ(decodeBytes(exrBackend(), damaged, QSize(32, 100)).size(), QSize(32, 100));
        } catch (const VbError& error) {
            EXPECT_EQ(error.number(), 481);
        }
    }
}

}  // namespace
}  // namespace quorvane::pictures
