// HEIC, AVIF and JPEG XL pictures made by their own encoders: read upright at the size their
// header gives, decoded at the shown size and clipped to what a screen shows, their embedded
// profile shown in sRGB, and broken, truncated and oversized files refused with 481 or shown
// as far as they were decoded.
#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <memory>

#include "pictures/core/backends.h"
#include "pictures/picture_loader.h"
#include "platform/errors.h"
#include "support/heif_grid.h"
#include "support/icc_profiles.h"
#include "support/modern_pictures.h"
#include "support/qt_printers.h"
#include "support/streamed_pictures.h"
#include "support/test_pictures.h"
#include "support/vb_errors.h"

namespace quorvane {
namespace {

using namespace testing;

// Lossy encoding and another resampler stay below this; a turned or mirrored picture is far
// above it.
constexpr double kSamePicture = 6.0;

QImage loaded(const QString& path) {
    Picture picture = picture_loader::open(path);
    picture_loader::decode(picture, {});
    return picture.pixels;
}

struct Made {
    const char* name;
    const char* format;
    QSize size;  // of the source
    bool turned;
};

const Made kMade[] = {
    {"heic-landscape", "heic", {360, 240}, false}, {"heic-portrait", "heic", {240, 360}, false},
    {"avif-landscape", "avif", {360, 240}, false}, {"avif-portrait", "avif", {240, 360}, false},
    {"avif-turned", "avif", {360, 240}, true},     {"jxl-landscape", "jxl", {360, 240}, false},
    {"jxl-portrait", "jxl", {240, 360}, false},    {"jxl-turned", "jxl", {360, 240}, true},
};

class ModernFormats : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

TEST_F(ModernFormats, ShownUprightAtTheirHeaderSizeAndDecodedAtTheShownSize) {
    for (const Made& m : kMade) {
        SCOPED_TRACE(m.name);
        const ModernPicture made =
            makeModernPicture(dir.path(), m.name, m.format, makeTestImage(m.size), m.turned);
        ASSERT_FALSE(made.path.isEmpty()) << "the encoder failed";
        const QSize upright = made.expected.size();

        Picture picture = picture_loader::open(made.path);
        EXPECT_EQ(picture.size, upright);

        const QSize shown = upright / 3;
        picture_loader::decode(picture, shown);
        ASSERT_EQ(picture.pixels.size(), shown);
        EXPECT_LE(meanDifference(picture.pixels, made.expected.scaled(shown, Qt::IgnoreAspectRatio,
                                                                      Qt::SmoothTransformation)),
                  kSamePicture);

        // At its own size on a screen that shows only its top-left part.
        const QSize visible(upright.width() / 2, upright.height() / 3);
        picture_loader::decode(picture, upright, visible);
        EXPECT_EQ(picture.region, QRect(QPoint(), visible));
        EXPECT_LE(meanDifference(picture.pixels, made.expected.copy(QRect(QPoint(), visible))),
                  kSamePicture);
    }
}

TEST_F(ModernFormats, EmbeddedDisplayP3ProfileIsShownInSrgb) {
    const QImage original = makeTestImage(QSize(240, 160));
    const QImage stored = convertedFromSrgb(original, displayP3Profile());
    ASSERT_GT(rmsColourDifference(stored, original), 5.0);
    for (const char* format : {"heic", "avif", "jxl"}) {
        SCOPED_TRACE(format);
        // The same picture stored in sRGB without a profile: what the encoder's loss alone
        // gives.
        const ModernPicture plain =
            makeModernPicture(dir.path(), QStringLiteral("plain"), format, original);
        const ModernPicture made = makeModernPicture(dir.path(), QStringLiteral("p3"), format,
                                                     stored, false, displayP3Profile());
        ASSERT_FALSE(made.path.isEmpty() || plain.path.isEmpty()) << "the encoder failed";
        const QImage shown = loaded(made.path);
        const double rms = rmsColourDifference(shown, loaded(plain.path));
        RecordProperty(std::string(format) + "_rms", std::to_string(rms));
        EXPECT_LE(rms, 2.0) << "from the original: " << rmsColourDifference(shown, original);
    }
}

TEST_F(ModernFormats, TruncatedAndBrokenFilesShowWhatWasDecodedOrGive481) {
    for (const char* format : {"heic", "avif", "jxl"}) {
        const ModernPicture made =
            makeModernPicture(dir.path(), "whole", format, makeTestImage(QSize(300, 200)));
        ASSERT_FALSE(made.path.isEmpty());
        const QByteArray bytes = fileBytes(made.path);
        QByteArray garbled = bytes;
        for (qsizetype i = 64; i < garbled.size(); i += 3) garbled[i] = char(garbled[i] ^ 0x5A);
        const struct {
            const char* name;
            QByteArray bytes;
        } cases[] = {
            {"half", bytes.left(bytes.size() / 2)},
            {"first 100 bytes", bytes.left(100)},
            {"first 20 bytes", bytes.left(20)},
            {"garbled after the signature", garbled},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(format) + ", " + c.name);
            const QString path = dir.filePath(QStringLiteral("broken.") + format);
            ASSERT_TRUE(writeBytes(path, c.bytes));
            Picture picture;
            const int error = errorOf([&] {
                picture = picture_loader::open(path);
                picture_loader::decode(picture, QSize(150, 100));
            });
            if (error == 0) {
                EXPECT_EQ(picture.size, QSize(300, 200));
                EXPECT_EQ(picture.pixels.size(), QSize(150, 100));
            } else {
                EXPECT_EQ(error, 481);
            }
        }
    }
}

// libheif's own decode of the whole primary image as 8-bit premultiplied ARGB, with its
// transforms applied; null when it cannot be read.
QImage libheifDecode(const QString& path) {
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                   heif_context_free);
    heif_image_handle* handle = nullptr;
    if (heif_context_read_from_file(context.get(), path.toLocal8Bit().constData(), nullptr).code ||
        heif_context_get_primary_image_handle(context.get(), &handle).code)
        return {};
    heif_image* decoded = nullptr;
    const heif_error error = heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                                               heif_chroma_interleaved_RGBA, nullptr);
    heif_image_handle_release(handle);
    if (error.code) return {};
    int stride = 0;
    const uint8_t* pixels =
        heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const bool premultiplied = heif_image_is_premultiplied_alpha(decoded);
    const QImage image(
        pixels, heif_image_get_primary_width(decoded), heif_image_get_primary_height(decoded),
        stride, premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888);
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Lossy coding leaves some premultiplied colours above their alpha: no colour is shown
    // brighter than its alpha allows.
    if (premultiplied)
        for (int y = 0; y < copy.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
            for (int x = 0; x < copy.width(); ++x) {
                const int a = qAlpha(line[x]);
                line[x] = qRgba(std::min(qRed(line[x]), a), std::min(qGreen(line[x]), a),
                                std::min(qBlue(line[x]), a), a);
            }
        }
    heif_image_release(decoded);
    return copy;
}

// How far the channels of a differ from those of b (same size): the largest difference, and the
// mean of the signed differences, which shows a bias such as samples cut off rather than rounded.
struct ChannelDifference {
    int largest = 0;
    double mean = 0;
};

ChannelDifference channelDifference(const QImage& a, const QImage& b) {
    ChannelDifference difference;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int shift : {0, 8, 16, 24}) {
                const int d = int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF);
                difference.largest = std::max(difference.largest, std::abs(d));
                difference.mean += d;
            }
        }
    difference.mean /= 4.0 * a.width() * a.height();
    return difference;
}

// djxl's own decode of the whole picture as 8-bit premultiplied ARGB; null when it fails.
QImage djxlDecode(const QString& path, const QString& folder) {
    const QString png = folder + "/djxl.png";
    QFile::remove(png);
    QProcess decoder;
    decoder.start("djxl", {path, png});
    if (!decoder.waitForFinished(120000) || decoder.exitCode() != 0) return {};
    return QImage(png).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// HEIC and AVIF in the stored layouts their encoders make: chroma subsampled or not, 8, 10 and
// 12 bits, full and limited range, the BT.601, BT.709 and BT.2020 matrices, grey, alpha (also
// premultiplied), mirrored, turned and cropped, and a HEIC stored as a grid of tiles as phones
// store large photos; JPEG XL lossy and lossless, 16 bits, grey and with alpha. Fitted, and
// clipped at their own size, each is the exact area average of its library's own full decode
// (libheif's, or djxl's).
TEST_F(ModernFormats, FittedAreTheExactAreaAverageOfTheirLibrarysOwnFullDecode) {
    // Odd sides, so that subsampled chroma planes end in half a pixel.
    const QImage scene = makeTestImage(QSize(301, 203));
    QImage translucent = scene.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < translucent.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(translucent.scanLine(y));
        for (int x = 0; x < translucent.width(); ++x)
            line[x] = (line[x] & 0x00FFFFFF) | QRgb((x * 3 + y) % 256) << 24;
    }
    const QImage grey = scene.convertToFormat(QImage::Format_Grayscale8);
    const QImage deep = scene.convertToFormat(QImage::Format_RGBX64);  // a 16-bit PNG
    const struct {
        const char* name;
        const QImage* source;
        const char* program;
        QStringList arguments;  // before the input and output files
        bool deep = false;      // more than 8 bits a sample
        // libheif's own 8-bit limited-range conversion is biased by up to a level; the loader's
        // (libavif's) is nearer the source there.
        bool libheifBiased = false;
    } kinds[] = {
        {"heic 4:2:0", &scene, "heif-enc", {"-q", "90"}},
        {"heic 4:4:4", &scene, "heif-enc", {"-q", "90", "-p", "chroma=444"}},
        {"heic 10 bits", &deep, "heif-enc", {"-q", "90", "-b", "10"}, true},
        {"heic 12 bits", &deep, "heif-enc", {"-q", "90", "-b", "12"}, true},
        {"heic alpha", &translucent, "heif-enc", {"-q", "90"}},
        {"heic grey", &grey, "heif-enc", {"-q", "90"}},
        // 3 x 2 tiles of 128 pixels; the grid crops the last column to 45 and the last row to 75.
        {"heic grid", &scene, "grid", {}},
        {"avif 4:2:0", &scene, "avifenc", {"-s", "9", "-y", "420"}},
        {"avif 4:4:4", &scene, "avifenc", {"-s", "9", "-y", "444"}},
        {"avif 10 bits limited", &scene, "avifenc", {"-s", "9", "-d", "10", "-r", "l"}, true},
        {"avif BT.709 limited",
         &scene,
         "avifenc",
         {"-s", "9", "--cicp", "1/13/1", "-r", "l"},
         false,
         true},
        // BT.2020's matrix with sRGB's primaries, which libheif's decode would not convert.
        {"avif BT.2020 matrix",
         &scene,
         "avifenc",
         {"-s", "9", "-d", "10", "--cicp", "1/13/9"},
         true},
        {"avif alpha", &translucent, "avifenc", {"-s", "9"}},
        {"avif premultiplied alpha", &translucent, "avifenc", {"-s", "9", "-p"}},
        {"avif grey", &scene, "avifenc", {"-s", "9", "-y", "400"}},
        {"avif mirrored and turned", &scene, "avifenc", {"-s", "9", "--imir", "1", "--irot", "3"}},
        {"avif mirrored top to bottom", &scene, "avifenc", {"-s", "9", "--imir", "0"}},
        {"avif mirrored and turned over",
         &scene,
         "avifenc",
         {"-s", "9", "--imir", "1", "--irot", "2"}},
        {"avif cropped", &scene, "avifenc", {"-s", "9", "--crop", "20,10,241,177"}},
        {"jxl lossy", &scene, "cjxl", {"-d", "1"}},
        {"jxl lossless", &scene, "cjxl", {"-d", "0"}},
        {"jxl 16 bits", &deep, "cjxl", {"-d", "0.5"}, true},
        {"jxl alpha", &translucent, "cjxl", {"-d", "1"}},
        {"jxl grey", &grey, "cjxl", {"-d", "1"}},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const QByteArray program(kind.program);
        const char* extension = program == "avifenc" ? "avif" : program == "cjxl" ? "jxl" : "heic";
        const QString png = dir.filePath("source.png");
        const QString file = dir.filePath(QStringLiteral("made.") + extension);
        QFile::remove(file);
        if (program == "grid") {
            ASSERT_TRUE(writeBytes(file, heifGridBytes(*kind.source, {QSize(128, 128)})));
        } else {
            ASSERT_TRUE(kind.source->save(png));
            QProcess encoder;
            encoder.setProcessChannelMode(QProcess::MergedChannels);
            encoder.start(kind.program, program == "heif-enc"
                                            ? kind.arguments + QStringList{"-o", file, png}
                                            : kind.arguments + QStringList{png, file});
            ASSERT_TRUE(encoder.waitForFinished(120000) && encoder.exitCode() == 0)
                << encoder.readAll().toStdString();
        }
        const QImage full = program == "cjxl" ? djxlDecode(file, dir.path()) : libheifDecode(file);
        ASSERT_FALSE(full.isNull());

        Picture picture = picture_loader::open(file);
        ASSERT_EQ(picture.size, full.size());
        const QSize shown = full.size() / 3;
        picture_loader::decode(picture, shown);
        const QImage expected = exactAreaAverage(full, shown);
        if (program == "grid") {
            // Every tile in its place: the picture looks like its source.
            ASSERT_EQ(picture.size, kind.source->size());
            EXPECT_LE(
                rmsDifference(
                    picture.pixels,
                    exactAreaAverage(
                        kind.source->convertToFormat(QImage::Format_ARGB32_Premultiplied), shown)),
                kSamePicture);
        }
        EXPECT_LE(rmsDifference(picture.pixels, expected), 1.0);
        const ChannelDifference fitted = channelDifference(picture.pixels, expected);
        EXPECT_LE(fitted.largest, 2);
        EXPECT_LE(std::abs(fitted.mean), kind.libheifBiased ? 0.5 : 0.2);
        if (kind.libheifBiased) {
            const QImage source = exactAreaAverage(
                kind.source->convertToFormat(QImage::Format_ARGB32_Premultiplied), shown);
            EXPECT_LE(rmsDifference(picture.pixels, source), rmsDifference(expected, source));
        }

        const QSize visible(full.width() / 2, full.height() / 3);
        picture_loader::decode(picture, full.size(), visible);
        ASSERT_EQ(picture.pixels.size(), visible);
        const QImage clip = full.copy(QRect(QPoint(), visible));
        // libheif turns samples above 8 bits into 8-bit RGB in one step, the loader rounds its
        // RGB planes: they may differ by one level. So may djxl's 16-bit output, which Qt
        // rounds to 8 bits.
        EXPECT_LE(channelDifference(picture.pixels, clip).largest,
                  kind.deep || kind.libheifBiased ? 1 : 0);
    }
}

// `image` as a HEIC (4:4:4) or a lossless AVIF whose nclx colour box names these primaries and
// transfer, and no ICC profile. heif-enc writes no nclx box, so HEIC goes through libheif's
// encoder.
QString encodedWithNclx(const QString& folder, const QString& name, const QString& format,
                        QImage image, int primaries, int transfer) {
    image.setColorSpace(QColorSpace());
    const QString path = folder + '/' + name + '.' + format;
    QFile::remove(path);
    if (format == "avif") {
        const QString png = folder + '/' + name + ".png";
        if (!image.save(png)) return {};
        QProcess encoder;
        // Lossless (RGB, no matrix): a wider gamut would magnify the encoder's loss.
        encoder.start("avifenc",
                      {"-s", "9", "-l", "--ignore-icc", "--cicp",
                       QStringLiteral("%1/%2/0").arg(primaries).arg(transfer), png, path});
        return encoder.waitForFinished(120000) && encoder.exitCode() == 0 ? path : QString();
    }
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                   heif_context_free);
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code)
        return {};
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_encoder_set_parameter(encoder, "chroma", "444");
    heif_image* picture = nullptr;
    heif_image_create(image.width(), image.height(), heif_colorspace_RGB,
                      heif_chroma_interleaved_RGB, &picture);
    heif_image_add_plane(picture, heif_channel_interleaved, image.width(), image.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    nclx->color_primaries = heif_color_primaries(primaries);
    nclx->transfer_characteristics = heif_transfer_characteristics(transfer);
    heif_image_set_nclx_color_profile(picture, nclx);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->macOS_compatibility_workaround_no_nclx_profile = 0;  // write the nclx box
    const bool written =
        !heif_context_encode_image(context.get(), picture, encoder, options, nullptr).code &&
        !heif_context_write_to_file(context.get(), path.toLocal8Bit().constData()).code;
    heif_encoding_options_free(options);
    heif_nclx_color_profile_free(nclx);
    heif_image_release(picture);
    heif_encoder_release(encoder);
    return written ? path : QString();
}

TEST_F(ModernFormats, ColoursNamedInTheNclxBoxAreShownInSrgb) {
    const QImage original = makeTestImage(QSize(240, 160)).convertToFormat(QImage::Format_RGB32);
    const QImage stored = convertedFromSrgb(original, displayP3Profile());
    ASSERT_GT(rmsColourDifference(stored, original), 5.0);
    for (const QString format : {"heic", "avif"}) {
        SCOPED_TRACE(format.toStdString());
        // Display P3 against the same picture named sRGB: what the encoder's loss alone gives.
        const QString plain = encodedWithNclx(dir.path(), "plain", format, original, 1, 13);
        const QString p3 = encodedWithNclx(dir.path(), "p3", format, stored, 12, 13);
        ASSERT_FALSE(plain.isEmpty() || p3.isEmpty()) << "the encoder failed";
        const double rms = rmsColourDifference(loaded(p3), loaded(plain));
        RecordProperty(format.toStdString() + "_rms", std::to_string(rms));
        EXPECT_LE(rms, 2.0);

        // sRGB and colours left unspecified: shown as stored. An HDR transfer (PQ) is tone
        // mapped, far from the pixels as stored.
        for (const auto [primaries, transfer] : {std::pair{1, 13}, {2, 2}, {12, 16}}) {
            SCOPED_TRACE(primaries);
            const QString path =
                encodedWithNclx(dir.path(), "as-stored", format, stored, primaries, transfer);
            ASSERT_FALSE(path.isEmpty());
            const double fromStored = rmsColourDifference(loaded(path), libheifDecode(path));
            if (transfer == 16)
                EXPECT_GT(fromStored, 5.0);
            else
                EXPECT_LE(fromStored, 0.01) << transfer;
        }
    }
}

// An nclx box naming primaries or a transfer libheif does not know: libheif 1.15 gives an error
// together with the profile it allocated. The picture shows as stored, without a profile, and the
// profile is freed (the sanitizer build's leak check sees it otherwise).
TEST_F(ModernFormats, HeicWhoseNclxBoxNamesUnknownColoursShowsAsStored) {
    const QImage original = makeTestImage(QSize(48, 32)).convertToFormat(QImage::Format_RGB32);
    const QString plain = encodedWithNclx(dir.path(), "plain", "heic", original, 1, 13);
    ASSERT_FALSE(plain.isEmpty()) << "the encoder failed";
    const QByteArray bytes = fileBytes(plain);
    const qsizetype nclx = bytes.indexOf("colrnclx");
    ASSERT_GE(nclx, 0);
    for (const int field : {0, 1}) {  // the primaries, the transfer
        SCOPED_TRACE(field);
        QByteArray unknown = bytes;
        unknown[nclx + 8 + 2 * field] = char(0x01);
        unknown[nclx + 9 + 2 * field] = char(0x2C);  // 300: no such value
        const QString path = dir.filePath(QStringLiteral("unknown%1.heic").arg(field));
        ASSERT_TRUE(writeBytes(path, unknown));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(pictures::heifBackend().readHeader(file).iccProfile.isEmpty());
        EXPECT_LE(rmsColourDifference(loaded(path), libheifDecode(path)), 0.01);
    }
}

// An image spatial extent property claiming more pixels than the loader's limit: refused when
// the header is read, before anything is decoded.
TEST_F(ModernFormats, HeicAndAvifClaimingMorePixelsThanTheLimitAreRefusedAtTheirHeader) {
    for (const char* format : {"heic", "avif"}) {
        const ModernPicture made =
            makeModernPicture(dir.path(), "small", format, makeTestImage(QSize(64, 64)));
        ASSERT_FALSE(made.path.isEmpty());
        QByteArray bytes = fileBytes(made.path);
        const qsizetype ispe = bytes.indexOf("ispe");
        ASSERT_GE(ispe, 0);
        for (const QSize claimed : {QSize(20000, 20000), QSize(70000, 10)}) {
            for (int side = 0; side < 2; ++side) {
                const quint32 value =
                    side == 0 ? quint32(claimed.width()) : quint32(claimed.height());
                for (int b = 0; b < 4; ++b)
                    bytes[ispe + 8 + side * 4 + b] = char(value >> (24 - 8 * b));
            }
            const QString path = dir.filePath(QStringLiteral("bomb.") + format);
            ASSERT_TRUE(writeBytes(path, bytes));
            EXPECT_EQ(errorOf([&] { picture_loader::open(path); }), 481)
                << format << " " << claimed.width() << "x" << claimed.height();
        }
    }
}

// A grid whose descriptor claims more pixels than the loader's limit is refused when its header
// is read, before a tile is decoded; a grid that names fewer tiles than its rows and columns
// hold is refused when it is decoded.
TEST_F(ModernFormats, HeicGridsClaimingMorePixelsThanTheLimitOrMissingATileGive481) {
    const QImage source = makeTestImage(QSize(161, 101));  // 3 x 2 tiles of 64
    const struct {
        const char* name;
        HeifGrid grid;
        bool refusedAtHeader;
    } cases[] = {
        {"20000 x 20000", {QSize(64, 64), QSize(20000, 20000)}, true},
        {"70000 x 10, in 32-bit sizes", {QSize(64, 64), QSize(70000, 10)}, true},
        {"five of six tiles", {QSize(64, 64), {}, 5}, false},
        {"no tile", {QSize(64, 64), {}, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("grid.heic");
        ASSERT_TRUE(writeBytes(path, heifGridBytes(source, c.grid)));
        Picture picture;
        EXPECT_EQ(errorOf([&] { picture = picture_loader::open(path); }),
                  c.refusedAtHeader ? 481 : 0);
        if (!c.refusedAtHeader) {
            EXPECT_EQ(picture.size, source.size());
            EXPECT_EQ(errorOf([&] { picture_loader::decode(picture, QSize(80, 50)); }), 481);
        }
    }
}

}  // namespace
}  // namespace quorvane
