// Every frame of an animation with colours of its own comes out in sRGB exactly as the still
// picture of its first frame does: APNG (iCCP), WebP (ICCP), AVIF (an embedded profile or its
// nclx colours) and JPEG XL, with a profile Qt converts and a LUT-based one lcms2 converts. Two
// pictures are stored in the profile and written as two animations in both orders, so that the
// second frame of one is the first frame, the still picture, of the other.
#include <avif/avif.h>
#include <gtest/gtest.h>
#include <jxl/encode.h>
#include <webp/encode.h>

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <vector>

#include "pictures/animation/animation_batch.h"
#include "pictures/animation/animation_frames.h"
#include "pictures/animation/animation_open.h"
#include "pictures/core/animation_decoder.h"
#include "pictures/picture_loader.h"
#include "support/avif_frames.h"
#include "support/icc_profiles.h"
#include "support/test_pictures.h"

namespace quorvane {
namespace {

using testing::bigEndian;
using testing::pngChunk;

using namespace testing;

const QSize kSize(64, 48);
// Shown at half the size: the colours are converted after the frame is made smaller.
const QSize kShown(32, 24);

QByteArray little(quint64 value, int size) {
    QByteArray bytes;
    for (int i = 0; i < size; ++i) bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray zlibStream(const QByteArray& raw) { return qCompress(raw).mid(4); }

// RGB rows, each after filter byte 0.
QByteArray pngRows(const QImage& image) {
    QByteArray raw;
    for (int y = 0; y < image.height(); ++y) {
        raw += '\0';
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            raw += char(qRed(p)), raw += char(qGreen(p)), raw += char(qBlue(p));
        }
    }
    return zlibStream(raw);
}

QByteArray apng(const QList<QImage>& frames, const QByteArray& icc) {
    QByteArray png("\x89PNG\r\n\x1a\n");
    png += pngChunk("IHDR", bigEndian(quint32(kSize.width())) + bigEndian(quint32(kSize.height())) +
                                QByteArray("\x08\x02\0\0\0", 5));
    png += pngChunk("iCCP", QByteArray("icc\0\0", 5) + zlibStream(icc));
    png += pngChunk("acTL", bigEndian(quint32(frames.size())) + bigEndian(0));
    quint32 sequence = 0;
    for (int i = 0; i < frames.size(); ++i) {
        png +=
            pngChunk("fcTL", bigEndian(sequence++) + bigEndian(quint32(kSize.width())) +
                                 bigEndian(quint32(kSize.height())) + bigEndian(0) + bigEndian(0) +
                                 bigEndian(1, 2) + bigEndian(10, 2) + QByteArray(2, '\0'));
        if (i == 0)
            png += pngChunk("IDAT", pngRows(frames[i]));
        else
            png += pngChunk("fdAT", bigEndian(sequence++) + pngRows(frames[i]));
    }
    return png + pngChunk("IEND", {});
}

QByteArray riffChunk(const char* fourcc, const QByteArray& payload) {
    QByteArray bytes = QByteArray(fourcc, 4) + little(quint32(payload.size()), 4) + payload;
    if (payload.size() % 2) bytes += '\0';
    return bytes;
}

QByteArray webp(const QList<QImage>& frames, const QByteArray& icc) {
    const QByteArray canvas =
        little(quint32(kSize.width() - 1), 3) + little(quint32(kSize.height() - 1), 3);
    QByteArray body = QByteArray("WEBP") +
                      riffChunk("VP8X", QByteArray(1, char(0x22)) + little(0, 3) + canvas) +
                      riffChunk("ICCP", icc) + riffChunk("ANIM", little(0, 4) + little(0, 2));
    for (const QImage& frame : frames) {
        const QImage pixels = frame.convertToFormat(QImage::Format_ARGB32);
        uint8_t* encoded = nullptr;
        const size_t size =
            WebPEncodeLosslessBGRA(pixels.constBits(), pixels.width(), pixels.height(),
                                   int(pixels.bytesPerLine()), &encoded);
        const QByteArray file(reinterpret_cast<const char*>(encoded), qsizetype(size));
        WebPFree(encoded);
        // At the top left, 100 ms, drawn in place; the VP8L chunk after RIFF, its size and WEBP.
        body += riffChunk("ANMF", little(0, 6) + canvas + little(100, 3) + char(2) + file.mid(12));
    }
    return QByteArray("RIFF") + little(quint32(body.size()), 4) + body;
}

QByteArray avif(const QList<QImage>& frames, const QByteArray& icc) {
    testing::AvifOptions options;
    options.describe = [&icc](avifImage* image) {
        avifImageSetProfileICC(image, reinterpret_cast<const uint8_t*>(icc.constData()),
                               size_t(icc.size()));
    };
    return testing::avifFrames(frames, options);
}

// The colours Display P3 names by its nclx code points; the profile only says how the pixels
// were stored.
QByteArray avifNclx(const QList<QImage>& frames, const QByteArray&) {
    testing::AvifOptions options;
    options.describe = [](avifImage* image) {
        image->colorPrimaries = AVIF_COLOR_PRIMARIES_SMPTE432;
        image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
    };
    return testing::avifFrames(frames, options);
}

// Lossy, with chroma at half the resolution and an alpha channel; sRGB.
QByteArray avifSubsampled(const QList<QImage>& frames) {
    testing::AvifOptions options;
    options.lossless = false;
    return testing::avifFrames(frames, options);
}

QByteArray jxl(const QList<QImage>& frames, const QByteArray& icc) {
    JxlEncoder* encoder = JxlEncoderCreate(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(kSize.width());
    info.ysize = uint32_t(kSize.height());
    info.bits_per_sample = 8;
    info.uses_original_profile = JXL_TRUE;
    info.have_animation = JXL_TRUE;
    info.animation.tps_numerator = 1000;
    info.animation.tps_denominator = 1;
    EXPECT_EQ(JxlEncoderSetBasicInfo(encoder, &info), JXL_ENC_SUCCESS);
    EXPECT_EQ(JxlEncoderSetICCProfile(encoder, reinterpret_cast<const uint8_t*>(icc.constData()),
                                      size_t(icc.size())),
              JXL_ENC_SUCCESS);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    for (const QImage& frame : frames) {
        JxlFrameHeader header;
        JxlEncoderInitFrameHeader(&header);
        header.duration = 100;
        EXPECT_EQ(JxlEncoderSetFrameHeader(settings, &header), JXL_ENC_SUCCESS);
        std::vector<uint8_t> rgb;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb p = frame.pixel(x, y);
                rgb.insert(rgb.end(), {uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p))});
            }
        EXPECT_EQ(JxlEncoderAddImageFrame(settings, &format, rgb.data(), rgb.size()),
                  JXL_ENC_SUCCESS);
    }
    JxlEncoderCloseInput(encoder);
    std::vector<uint8_t> out(1 << 16);
    size_t used = 0;
    for (;;) {
        uint8_t* next = out.data() + used;
        size_t room = out.size() - used;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &room);
        used = size_t(next - out.data());
        if (status != JXL_ENC_NEED_MORE_OUTPUT) {
            EXPECT_EQ(status, JXL_ENC_SUCCESS);
            break;
        }
        out.resize(out.size() * 2);
    }
    JxlEncoderDestroy(encoder);
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(used));
}

struct ColourCase {
    const char* name;
    const char* suffix;
    QByteArray (*write)(const QList<QImage>& frames, const QByteArray& icc);
    QByteArray (*profile)();      // the one the file carries
    QByteArray (*sameColours)();  // a profile with a B2A transform to store the pixels with
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

// The still picture of the file, as the window shows it before the animation plays.
QImage stillPicture(const QString& path, QSize shown = kShown) {
    Picture picture = picture_loader::open(path);
    picture_loader::decode(picture, shown);
    return picture.pixels;
}

// Every frame of the animation at the shown size, as the decoding worker hands them out.
QList<QImage> animationFrames(const QString& path, QSize shown = kShown) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const auto animation = pictures::openAnimation(file);
    if (!animation) {
        ADD_FAILURE() << "no animation";
        return {};
    }
    const pictures::AnimationBatch batch =
        pictures::nextFrames(*animation, 0, shown, pictures::kKeptFramesBytes);
    return QList<QImage>(batch.frames.begin(), batch.frames.end());
}

// The sRGB original at the shown size, made smaller the way a frame is.
QImage originalShown(const QImage& original) {
    return pictures::frameAtSize(original.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                 kShown);
}

class AnimationColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(AnimationColours, EveryFrameIsConvertedAsTheStillPictureIs) {
    QTemporaryDir dir;
    const QByteArray profile = GetParam().profile();
    const QImage original[2] = {makeTestImage(kSize), makeTestImage(kSize).mirrored(true, true)};
    const QImage stored[2] = {convertedFromSrgb(original[0], GetParam().sameColours()),
                              convertedFromSrgb(original[1], GetParam().sameColours())};
    ASSERT_GT(rmsColourDifference(stored[1], original[1]), 5.0);

    const QString forwards = dir.filePath(QStringLiteral("forwards.") + GetParam().suffix);
    const QString backwards = dir.filePath(QStringLiteral("backwards.") + GetParam().suffix);
    ASSERT_TRUE(writeBytes(forwards, GetParam().write({stored[0], stored[1]}, profile)));
    ASSERT_TRUE(writeBytes(backwards, GetParam().write({stored[1], stored[0]}, profile)));

    const QList<QImage> frames = animationFrames(forwards);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(maxDifference(frames[0], stillPicture(forwards)), 0);
    EXPECT_EQ(maxDifference(frames[1], stillPicture(backwards)), 0);
    // And that is the sRGB original, not the colours as stored.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(rmsColourDifference(frames[i], originalShown(original[i])), 3.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AnimationColours,
    ::testing::Values(
        ColourCase{"ApngAdobeRgb", "png", apng, adobeRgbProfile, adobeRgbProfile},
        ColourCase{"ApngDisplayP3Lut", "png", apng, displayP3LutProfile, displayP3Profile},
        ColourCase{"WebpAdobeRgb", "webp", webp, adobeRgbProfile, adobeRgbProfile},
        ColourCase{"WebpDisplayP3Lut", "webp", webp, displayP3LutProfile, displayP3Profile},
        ColourCase{"AvifAdobeRgb", "avif", avif, adobeRgbProfile, adobeRgbProfile},
        ColourCase{"AvifDisplayP3Lut", "avif", avif, displayP3LutProfile, displayP3Profile},
        ColourCase{"AvifNclxDisplayP3", "avif", avifNclx, displayP3Profile, displayP3Profile},
        ColourCase{"JxlAdobeRgb", "jxl", jxl, adobeRgbProfile, adobeRgbProfile},
        ColourCase{"JxlDisplayP3Lut", "jxl", jxl, displayP3LutProfile, displayP3Profile}),
    [](const auto& info) { return std::string(info.param.name); });

// An HDR (PQ, BT.2020) AVIF sequence: every frame tone mapped as the still picture is, not
// shown as stored.
TEST(AvifAnimationColours, HdrFramesAreToneMappedAsTheStillPicture) {
    QTemporaryDir dir;
    const QImage stored[2] = {makeTestImage(kSize), makeTestImage(kSize).mirrored(true, true)};
    testing::AvifOptions options;
    options.describe = [](avifImage* image) {
        image->colorPrimaries = AVIF_COLOR_PRIMARIES_BT2020;
        image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SMPTE2084;
    };
    const QString forwards = dir.filePath(QStringLiteral("forwards.avif"));
    const QString backwards = dir.filePath(QStringLiteral("backwards.avif"));
    ASSERT_TRUE(writeBytes(forwards, testing::avifFrames({stored[0], stored[1]}, options)));
    ASSERT_TRUE(writeBytes(backwards, testing::avifFrames({stored[1], stored[0]}, options)));
    const QList<QImage> frames = animationFrames(forwards);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(maxDifference(frames[0], stillPicture(forwards)), 0);
    EXPECT_EQ(maxDifference(frames[1], stillPicture(backwards)), 0);
    EXPECT_GT(rmsColourDifference(frames[1], originalShown(stored[1])), 5.0);
}

// At its own size the first frame of an AVIF sequence is the still picture to the level, chroma
// upsampled and alpha premultiplied alike.
TEST(AvifAnimationColours, SubsampledChromaAndAlphaStartAsTheStillPicture) {
    QTemporaryDir dir;
    QImage translucent = makeTestImage(kSize).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < kSize.height(); ++y)
        for (int x = 0; x < kSize.width() / 2; ++x)
            translucent.setPixel(x, y,
                                 (translucent.pixel(x, y) & 0xFFFFFF) | (unsigned(x * 8) << 24));
    const QString path = dir.filePath("halb.avif");
    ASSERT_TRUE(writeBytes(path, avifSubsampled({translucent, makeTestImage(kSize)})));
    const QList<QImage> frames = animationFrames(path, kSize);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(maxDifference(frames[0], stillPicture(path, kSize)), 0);
}

}  // namespace
}  // namespace quorvane
