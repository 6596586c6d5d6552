// Files that break a rule of their format but are readable, as other readers show them: HEIC
// known by its compatible brands or its content whatever its major brand, AVIF without an alpha
// pixi property or with a crop that cannot be applied, and an indexed PNG whose transparency
// comes before its palette. Each is shown by the loader in this process and by the workers.
#include "support/lenient_files.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>
#include <functional>

#include "pictures/core/backends.h"
#include "pictures/picture_loader.h"
#include "pictures/worker/worker_pool.h"
#include "support/avif_frames.h"
#include "support/heif_grid.h"
#include "support/modern_pictures.h"
#include "support/qt_printers.h"
#include "support/test_pictures.h"
#include "support/vb_errors.h"

namespace quorvane {
namespace {

using namespace testing;

// Lossy encoding stays below this; another picture is far above it.
constexpr double kSamePicture = 6.0;

QImage loaded(const QString& path) {
    Picture picture = picture_loader::open(path);
    picture_loader::decode(picture, {});
    return picture.pixels;
}

// The backend the loader takes for the file: the first that recognises its head.
const pictures::Backend* takenBy(const QByteArray& file) {
    for (const pictures::Backend* backend : pictures::backends())
        if (backend->recognises(QByteArrayView(file).first(std::min<qsizetype>(64, file.size()))))
            return backend;
    return nullptr;
}

class LenientFiles : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    }
    QTemporaryDir dir;
};

// heif-enc names heic as major and compatible brand; a file whose major brand is another, or
// that names no HEVC brand at all, shows the same pixels, a plain picture and a grid alike.
TEST_F(LenientFiles, HeifWithHevcOfAnyMajorBrandShowsThePixelsOfItsHeicOriginal) {
    const QImage source = makeTestImage(QSize(161, 101));
    const ModernPicture plain = makeModernPicture(dir.path(), "plain", "heic", source);
    ASSERT_FALSE(plain.path.isEmpty()) << "the encoder failed";
    const QByteArray originals[] = {fileBytes(plain.path), heifGridBytes(source, {QSize(64, 64)})};
    ASSERT_FALSE(originals[1].isEmpty());
    const struct {
        const char* name;
        const char* major;
        const char* from;  // a compatible brand replaced by `to`
        const char* to;
    } cases[] = {
        {"mif1", "mif1", nullptr, nullptr},
        {"msf1, a sequence's brand", "msf1", nullptr, nullptr},
        {"heix", "heix", nullptr, nullptr},
        {"heis", "heis", nullptr, nullptr},
        {"hevc", "hevc", nullptr, nullptr},
        {"mif1 and no HEVC brand: its primary item is HEVC", "mif1", "heic", "miaf"},
    };
    for (const QByteArray& original : originals) {
        const QImage expected = loaded(write("original.heic", original));
        ASSERT_EQ(expected.size(), source.size());
        ASSERT_LE(meanDifference(expected, source), kSamePicture);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const QByteArray edited = withBrands(original, c.major, c.from, c.to);
            ASSERT_FALSE(edited.isEmpty());
            if (c.from) ASSERT_FALSE(edited.left(32).contains(c.from));
            EXPECT_EQ(takenBy(edited), &pictures::heifBackend());
            QImage shown;
            EXPECT_EQ(errorOf([&] { shown = loaded(write("edited.heic", edited)); }), 0);
            EXPECT_TRUE(shown == expected) << "the very same pixels";
        }
    }
}

// A file of HEIF structure whose compatible brands name AVIF is read by libavif.
TEST_F(LenientFiles, Mif1WithAnAvifCompatibleBrandGoesToTheAvifBackend) {
    const QImage source = makeTestImage(QSize(64, 48));
    const QByteArray avif = avifFrames({source});
    ASSERT_EQ(avif.mid(8, 4), "avif");
    const QByteArray edited = withBrands(avif, "mif1");
    EXPECT_EQ(takenBy(edited), &pictures::avifBackend());
    EXPECT_TRUE(loaded(write("mif1.avif", edited)) == loaded(write("avif.avif", avif)));
}

// A picture with alpha, lossy, at half chroma resolution: 4:2:0 crops start on even samples.
QImage translucentSource(QSize size) {
    QImage image = makeTestImage(size).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixel(x, y, (image.pixel(x, y) & 0x00FFFFFF) | 0x60000000);
    return image;
}

// Shown, with their alpha, as the whole picture stored.
TEST_F(LenientFiles, AvifWithoutAlphaPixiOrWithACropThatCannotBeAppliedShows) {
    const QSize size(64, 48);
    const QImage source = translucentSource(size);
    AvifOptions lossy;
    lossy.lossless = false;
    AvifOptions oddCrop = lossy;
    // 31 x 24 from x 17: an odd column of a 4:2:0 picture, which has no chroma sample of its
    // own. The whole picture is shown instead.
    oddCrop.describe = [](avifImage* image) {
        image->transformFlags |= AVIF_TRANSFORM_CLAP;
        image->clap = {31, 1, 24, 1, 1, 2, 0, 1};
    };
    const struct {
        const char* name;
        std::function<QByteArray()> make;
    } cases[] = {
        {"no pixi for the alpha item",
         [&] { return withoutAlphaPixi(avifFrames({source}, lossy)); }},
        {"crop off the chroma samples", [&] { return avifFrames({source}, oddCrop); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray avif = c.make();
        ASSERT_FALSE(avif.isEmpty());
        const QString path = write("lenient.avif", avif);
        Picture picture;
        ASSERT_EQ(errorOf([&] {
                      picture = picture_loader::open(path);
                      picture_loader::decode(picture, {});
                  }),
                  0);
        EXPECT_EQ(picture.size, size);
        EXPECT_TRUE(picture.pixels.hasAlphaChannel());
        EXPECT_LE(meanDifference(picture.pixels.convertToFormat(QImage::Format_ARGB32),
                                 source.convertToFormat(QImage::Format_ARGB32)),
                  kSamePicture);
    }
}

// libpng ignores a tRNS chunk before the palette: the picture is opaque, in the palette's
// colours, still and animated, whole and in a part below the top.
TEST_F(LenientFiles, IndexedPngWithItsTransparencyBeforeThePaletteShowsOpaque) {
    const QSize size(40, 300);
    const struct {
        const char* name;
        PaletteTransparency transparency;
        bool transparent;
    } cases[] = {
        {"tRNS before PLTE", PaletteTransparency::BeforePalette, false},
        {"tRNS after PLTE", PaletteTransparency::AfterPalette, true},
        {"no tRNS", PaletteTransparency::None, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage expected = palettePicture(size, c.transparent);
        const QString path = write("palette.png", palettePng(size, c.transparency));
        Picture picture;
        ASSERT_EQ(errorOf([&] { picture = picture_loader::open(path); }), 0);
        picture_loader::decode(picture, {});
        EXPECT_EQ(picture.pixels.format(), expected.format());
        EXPECT_TRUE(picture.pixels == expected);
        // A part below the top, twice: the second resumes from what the first learned.
        const QRect lower(0, 200, 40, 100);
        for (int pass = 0; pass < 2; ++pass) {
            picture_loader::decodeRegion(picture, lower, lower.size());
            EXPECT_TRUE(picture.pixels == expected.copy(lower)) << "pass " << pass;
        }

        const QByteArray apng = palettePng(size, c.transparency, true);
        QBuffer buffer;
        buffer.setData(apng);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        const std::unique_ptr<pictures::AnimationDecoder> animation =
            pictures::pngBackend().animation(buffer);
        ASSERT_TRUE(animation);
        for (int frame = 0; frame < 2; ++frame) {
            ASSERT_TRUE(animation->next()) << "frame " << frame;
            EXPECT_TRUE(animation->canvas().convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
                        expected.convertToFormat(QImage::Format_ARGB32_Premultiplied))
                << "frame " << frame;
        }
    }
}

// The workers show each of these as the loader in this process does.
TEST_F(LenientFiles, WorkersShowThemAsTheLoaderDoes) {
    ASSERT_FALSE(worker_pool::inProcess()) << "the tests run the sandboxed default";
    worker_pool::start();
    const ModernPicture heic =
        makeModernPicture(dir.path(), "plain", "heic", makeTestImage(QSize(96, 64)));
    ASSERT_FALSE(heic.path.isEmpty());
    AvifOptions lossy;
    lossy.lossless = false;
    const QString paths[] = {
        write("mif1.heic", withBrands(fileBytes(heic.path), "mif1")),
        write("msf1.heic", withBrands(fileBytes(heic.path), "msf1")),
        write("no-pixi.avif", withoutAlphaPixi(avifFrames({translucentSource({64, 48})}, lossy))),
        write("trns-first.png", palettePng({40, 30}, PaletteTransparency::BeforePalette)),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        Picture expected, got;
        ASSERT_EQ(errorOf([&] {
                      expected = picture_loader::open(path);
                      picture_loader::decode(expected, {});
                  }),
                  0);
        ASSERT_EQ(errorOf([&] {
                      got = worker_pool::open(path);
                      worker_pool::decode(got, {});
                  }),
                  0);
        EXPECT_EQ(got.size, expected.size);
        EXPECT_TRUE(got.pixels == expected.pixels) << "the very same pixels";
    }
}

}  // namespace
}  // namespace quorvane
