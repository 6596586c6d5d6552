// AVIF pictures with HDR colours shown on an SDR screen, made here through libavif's encoder
// (lossless 12-bit 4:4:4, RGB without a matrix): a PQ and an HLG grey ramp come out as BT.2390's
// tone map from 1000 cd/m² down to SDR white (203 cd/m² as sRGB 1.0) says, BT.2020 greens
// brought into sRGB towards their grey, a Display P3 red as its matrix says, and plain sRGB
// exactly as stored. The expected values are the curves' formulas written out here.
#include <avif/avif.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <functional>

#include "pictures/picture_loader.h"
#include "support/avif_frames.h"
#include "support/test_pictures.h"

namespace quorvane {
namespace {

using namespace testing;

constexpr double kWithin = 3.0;  // levels of 255
constexpr int kDepth = 12;
constexpr int kTop = (1 << kDepth) - 1;

double pqNits(double e) {
    const double p = std::pow(e, 4096.0 / (2523 * 128));
    return 10000 *
           std::pow(std::max(p - 0.8359375, 0.0) / (18.8515625 - 18.6875 * p), 16384.0 / 2610);
}
double pqSignal(double nits) {
    const double y = std::pow(nits / 10000, 2610.0 / 16384);
    return std::pow((0.8359375 + 18.8515625 * y) / (1 + 18.6875 * y), 2523.0 * 128 / 4096);
}
// BT.2390's EETF from 1000 cd/m² to 203 cd/m², minimum luminance 0.
double eetf(double nits) {
    const double peak = pqSignal(1000);
    const double e = pqSignal(std::min(nits, 1000.0)) / peak;
    const double m = pqSignal(203) / peak;
    const double ks = 1.5 * m - 0.5;
    if (e < ks) return nits;
    const double t = (e - ks) / (1 - ks);
    const double p = (2 * t * t * t - 3 * t * t + 1) * ks + (t * t * t - 2 * t * t + t) * (1 - ks) +
                     (-2 * t * t * t + 3 * t * t) * m;
    return pqNits(p * peak);
}
double hlgScene(double e) {
    const double a = 0.17883277, b = 0.28466892, c = 0.55991073;
    return e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
}
double srgbLevel(double linear) {
    const double l = std::clamp(linear, 0.0, 1.0);
    return 255 * (l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055);
}
double srgbLinear(double level) {
    const double v = level / 255;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// A lossless 12-bit AVIF whose pixels `value(x, y)` gives as red, green and blue (0..4095), its
// nclx box naming these primaries and transfer.
QByteArray deepAvif(QSize size, int primaries, int transfer,
                    const std::function<std::array<int, 3>(int, int)>& value) {
    avifImage* image = avifImageCreate(uint32_t(size.width()), uint32_t(size.height()), kDepth,
                                       AVIF_PIXEL_FORMAT_YUV444);
    image->colorPrimaries = avifColorPrimaries(primaries);
    image->transferCharacteristics = avifTransferCharacteristics(transfer);
    image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_IDENTITY;
    image->yuvRange = AVIF_RANGE_FULL;
    avifImageAllocatePlanes(image, AVIF_PLANES_YUV);
    // Without a matrix the planes hold green, blue and red.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const std::array<int, 3> rgb = value(x, y);
            const int planes[3][2] = {{AVIF_CHAN_V, 0}, {AVIF_CHAN_Y, 1}, {AVIF_CHAN_U, 2}};
            for (const auto& [channel, c] : planes) {
                auto* row = reinterpret_cast<uint16_t*>(image->yuvPlanes[channel] +
                                                        size_t(y) * image->yuvRowBytes[channel]);
                row[x] = uint16_t(rgb[size_t(c)]);
            }
        }
    avifEncoder* encoder = avifEncoderCreate();
    encoder->speed = AVIF_SPEED_FASTEST;
    encoder->minQuantizer = encoder->maxQuantizer = AVIF_QUANTIZER_LOSSLESS;
    avifRWData out = AVIF_DATA_EMPTY;
    EXPECT_EQ(avifEncoderWrite(encoder, image, &out), AVIF_RESULT_OK);
    const QByteArray bytes(reinterpret_cast<const char*>(out.data), qsizetype(out.size));
    avifRWDataFree(&out);
    avifEncoderDestroy(encoder);
    avifImageDestroy(image);
    return bytes;
}

QImage shown(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("picture.avif"));
    EXPECT_TRUE(writeBytes(path, bytes));
    Picture picture = picture_loader::open(path);
    picture_loader::decode(picture, {});
    return picture.pixels;
}

// The most any pixel's channel is off the expected levels.
double worstOff(const QImage& image, const std::function<std::array<double, 3>(int, int)>& want) {
    double worst = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const std::array<double, 3> e = want(x, y);
            worst = std::max({worst, std::abs(qRed(p) - e[0]), std::abs(qGreen(p) - e[1]),
                              std::abs(qBlue(p) - e[2])});
        }
    return worst;
}

constexpr int kRampSteps = 128;

TEST(AvifHdr, PqAndHlgGreyRampsShowAsTheToneMapSays) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        int transfer;
        double (*nits)(double signal);  // on the 1000 cd/m² display the tone map starts from
    } cases[] = {
        {"PQ", 16, pqNits},
        {"HLG", 18, [](double e) { return 1000 * std::pow(hlgScene(e), 1.2); }},
    };
    const auto level = [](int x) { return x * kTop / (kRampSteps - 1); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image =
            shown(dir, deepAvif(QSize(kRampSteps, 2), 9, c.transfer, [&](int x, int) {
                      return std::array{level(x), level(x), level(x)};
                  }));
        ASSERT_EQ(image.size(), QSize(kRampSteps, 2));
        const double worst = worstOff(image, [&](int x, int) {
            const double v = srgbLevel(eetf(c.nits(double(level(x)) / kTop)) / 203);
            return std::array{v, v, v};
        });
        RecordProperty(std::string(c.name) + "_worst", std::to_string(worst));
        EXPECT_LE(worst, kWithin);
    }
}

// Pure BT.2020 greens of rising light: out of sRGB's gamut, they keep their luminance and move
// towards its grey as far as sRGB needs. Where the other channels are lifted from 0 they follow
// green's light steeply, so the greens are taken at the 8-bit levels the picture is scaled in,
// which leaves out that rounding (the grey ramps above have it).
TEST(AvifHdr, Bt2020GreenComesInTowardsItsGrey) {
    QTemporaryDir dir;
    const std::array<double, 4> nits = {20, 100, 300, 1000};
    const auto signal = [&](int x) {
        const double level = std::round(pqSignal(nits[size_t(x)]) * 255);
        return int(std::lround(level * kTop / 255));
    };
    const QImage image = shown(dir, deepAvif(QSize(4, 1), 9, 16, [&](int x, int) {
                                   return std::array{0, signal(x), 0};
                               }));
    const double worst = worstOff(image, [&](int x, int) {
        const double light = pqNits(double(signal(x)) / kTop);
        const double y = 0.6780 * light;  // BT.2020 green's luminance
        const double g = light * eetf(y) / y / 203;
        // The column of green in the published matrix from BT.2020 into sRGB.
        std::array<double, 3> rgb = {-0.5876 * g, 1.1329 * g, -0.1006 * g};
        const double ys = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
        double keep = 1;
        for (const double c : rgb) {
            if (c > 1) keep = std::min(keep, (1 - ys) / (c - ys));
            if (c < 0) keep = std::min(keep, ys / (ys - c));
        }
        for (double& c : rgb) c = srgbLevel(ys + keep * (c - ys));
        return rgb;
    });
    EXPECT_LE(worst, kWithin);
}

// SDR Display P3 (sRGB's curve) converted by the matrix; and plain sRGB, BT.709 and unspecified
// colours exactly as stored, as they always were.
TEST(AvifHdr, SdrP3RedGoesThroughTheMatrixAndSrgbStaysAsStored) {
    QTemporaryDir dir;
    const QImage reds(QSize(3, 1), QImage::Format_RGB32);
    QImage stored = reds;
    const std::array<QRgb, 3> colours = {qRgb(200, 40, 40), qRgb(160, 90, 60), qRgb(230, 120, 110)};
    for (int x = 0; x < 3; ++x) stored.setPixel(x, 0, colours[size_t(x)]);
    const auto nclx = [](int primaries, int transfer) {
        AvifOptions options;
        options.describe = [=](avifImage* image) {
            image->colorPrimaries = avifColorPrimaries(primaries);
            image->transferCharacteristics = avifTransferCharacteristics(transfer);
        };
        return options;
    };
    const QImage p3 = shown(dir, avifFrames({stored}, nclx(12, 13)));
    EXPECT_LE(worstOff(p3,
                       [&](int x, int) {
                           const QRgb c = colours[size_t(x)];
                           const double r = srgbLinear(qRed(c)), g = srgbLinear(qGreen(c)),
                                        b = srgbLinear(qBlue(c));
                           return std::array{srgbLevel(1.2249 * r - 0.2247 * g),
                                             srgbLevel(-0.0420 * r + 1.0419 * g),
                                             srgbLevel(-0.0197 * r - 0.0786 * g + 1.0979 * b)};
                       }),
              kWithin);

    const QImage scene = makeTestImage(QSize(96, 64)).convertToFormat(QImage::Format_RGB32);
    const QImage unspecified = shown(dir, avifFrames({scene}, nclx(2, 2)));
    EXPECT_EQ(maxDifference(unspecified, scene), 0);
    for (const auto [primaries, transfer] : {std::pair{1, 13}, {1, 1}, {1, 6}}) {
        SCOPED_TRACE(primaries * 100 + transfer);
        EXPECT_EQ(shown(dir, avifFrames({scene}, nclx(primaries, transfer))), unspecified);
    }
}

}  // namespace
}  // namespace quorvane
