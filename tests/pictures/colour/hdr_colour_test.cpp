// HDR pictures on an SDR screen: PQ and HLG decoded to light, tone mapped by BT.2390's EETF down
// to SDR white (203 cd/m² as sRGB 1.0), brought from BT.2020 or P3 into sRGB's gamut. The
// expected values come from the curves' formulas written out here, apart from the code.
#include "pictures/colour/hdr_colour.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pictures/colour/nclx_colour.h"

namespace quorvane::pictures {
namespace {

using namespace hdr;

// SMPTE ST 2084 written out.
double pqNits(double e) {
    const double p = std::pow(e, 4096.0 / (2523 * 128));
    return 10000 *
           std::pow(std::max(p - 0.8359375, 0.0) / (18.8515625 - 18.6875 * p), 16384.0 / 2610);
}
double pqSignal(double nits) {
    const double y = std::pow(nits / 10000, 2610.0 / 16384);
    return std::pow((0.8359375 + 18.8515625 * y) / (1 + 18.6875 * y), 2523.0 * 128 / 4096);
}

// BT.2390's EETF, minimum luminance 0, written out.
double eetf(double nits, double peak, double target) {
    const double e = pqSignal(std::min(nits, peak)) / pqSignal(peak);
    const double m = pqSignal(target) / pqSignal(peak);
    const double ks = 1.5 * m - 0.5;
    if (e < ks) return std::min(nits, peak);
    const double t = (e - ks) / (1 - ks);
    const double p = (2 * t * t * t - 3 * t * t + 1) * ks + (t * t * t - 2 * t * t + t) * (1 - ks) +
                     (-2 * t * t * t + 3 * t * t) * m;
    return pqNits(p * pqSignal(peak));
}

double hlgScene(double e) {
    const double a = 0.17883277, b = 0.28466892, c = 0.55991073;
    return e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
}

double srgbLevel(double linear) {
    const double l = std::clamp(linear, 0.0, 1.0);
    return 255 * (l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055);
}

// The grey an 8-bit PQ or HLG level shows as: BT.2390 from 1000 cd/m² to 203 cd/m².
double expectedGrey(int transfer, double signal) {
    const double nits = transfer == kPq ? pqNits(signal) : 1000 * std::pow(hlgScene(signal), 1.2);
    return srgbLevel(eetf(nits, 1000, 203) / 203);
}

const std::array<double, 6> kBt2020 = {0.708, 0.292, 0.170, 0.797, 0.131, 0.046};

TEST(HdrCurves, PqHlgAndTheToneMapMeetTheirKnownPoints) {
    const struct {
        const char* name;
        double got, expected, tolerance;
    } cases[] = {
        {"PQ black", pqToNits(0), 0, 1e-9},
        {"PQ top", pqToNits(1), 10000, 1e-6},
        {"PQ of 100 cd/m2", nitsToPq(100), 0.50808, 1e-4},
        {"PQ of 203 cd/m2", nitsToPq(203), 0.58069, 1e-4},
        {"PQ of 1000 cd/m2", nitsToPq(1000), 0.75183, 1e-4},
        {"PQ there and back", pqToNits(nitsToPq(321)), 321, 1e-6},
        {"HLG half", hlgToScene(0.5), 1.0 / 12, 1e-9},
        {"HLG top", hlgToScene(1), 1, 1e-6},
        {"HLG reference white", hlgToScene(0.75), 0.26496, 1e-4},
        {"shadows kept", toneMapped(20, 1000), 20, 1e-9},
        {"peak to SDR white", toneMapped(1000, 1000), 203, 1e-6},
        {"above the peak clipped", toneMapped(4000, 1000), 203, 1e-6},
        {"from 4000 cd/m2", toneMapped(1000, 4000), eetf(1000, 4000, 203), 1e-6},
        {"content within SDR white unchanged", toneMapped(150, 203), 150, 1e-9},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.got, c.expected, c.tolerance) << c.name;
    double last = 0;
    for (double nits = 1; nits <= 1000; nits *= 1.05) {
        const double mapped = toneMapped(nits, 1000);
        EXPECT_GT(mapped, last) << nits;
        EXPECT_LE(mapped, 203 + 1e-9);
        last = mapped;
    }
}

// Every grey level of PQ and HLG through the tables of ToSrgb against the formulas: this is
// the tables' error, recorded as a property.
TEST(HdrToSrgb, EveryGreyLevelIsTheCurveWithinOneLevel) {
    for (const int transfer : {kPq, kHlg}) {
        SCOPED_TRACE(transfer);
        const ToSrgb conversion(kBt2020, transfer, 0);
        double worst = 0;
        for (int v = 0; v < 256; ++v) {
            QRgb pixel = qRgba(v, v, v, 77);
            conversion.apply(&pixel, 1);
            const double expected = expectedGrey(transfer, v / 255.0);
            for (const int got : {qRed(pixel), qGreen(pixel), qBlue(pixel)})
                worst = std::max(worst, std::abs(got - expected));
            EXPECT_EQ(qAlpha(pixel), 77);
        }
        RecordProperty(transfer == kPq ? "pq_worst" : "hlg_worst", std::to_string(worst));
        EXPECT_LE(worst, 1.0);
    }
}

TEST(HdrToSrgb, PrimariesConvertByTheirMatrix) {
    // The published matrices of linear P3 and BT.2020 into linear sRGB.
    const Matrix p3 = {{{1.2249, -0.2247, 0}, {-0.0420, 1.0419, 0}, {-0.0197, -0.0786, 1.0979}}};
    const Matrix bt2020 = {
        {{1.6605, -0.5876, -0.0728}, {-0.1246, 1.1329, -0.0083}, {-0.0182, -0.1006, 1.1187}}};
    const struct {
        int code;
        const Matrix& expected;
    } cases[] = {{12, p3}, {9, bt2020}};
    for (const auto& c : cases) {
        const Matrix m = toSrgbMatrix(*nclxPrimaries(c.code));
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[r][k], c.expected[r][k], 2e-3) << c.code;
    }
}

double luminance(const std::array<double, 3>& c) {
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
}

TEST(HdrToSrgb, OutOfGamutColoursMoveTowardsTheirGreyKeepingLuminanceAndHue) {
    const std::array<std::array<double, 3>, 5> outside = {{
        {-0.5876, 1.1329, -0.1006},  // BT.2020 green
        {1.2249, -0.0420, -0.0197},  // P3 red
        {0.2, 0.9, 1.4},
        {-0.02, 0.3, 0.1},
        {1.3, 0.9, 0.7},
    }};
    for (const auto& colour : outside) {
        const auto mapped = intoSrgbGamut(colour);
        const double y = luminance(colour);
        EXPECT_NEAR(luminance(mapped), y, 1e-9);
        // The same direction from grey, shortened: the hue kept.
        const double share = (mapped[0] - y) / (colour[0] - y);
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(mapped[c], -1e-12);
            EXPECT_LE(mapped[c], 1 + 1e-12);
            EXPECT_NEAR(mapped[c] - y, share * (colour[c] - y), 1e-9);
        }
        EXPECT_GT(share, 0);
        EXPECT_LT(share, 1);
    }
    EXPECT_EQ(intoSrgbGamut({0.2, 0.5, 0.9}), (std::array{0.2, 0.5, 0.9}));
    EXPECT_EQ(intoSrgbGamut({3, 2, 1.5}), (std::array{1.0, 1.0, 1.0}));
}

// The profile made for PQ and HLG names them in a cicp tag, which lcms2 2.14 reads, together
// with the content's peak in the luminance tag; SDR colours give no such profile.
TEST(HdrProfile, NamesTheHdrColoursAndTheirPeak) {
    const struct {
        int primaries, transfer;
        double peak;
        bool hdr;
    } cases[] = {{9, 16, 0, true},  {9, 16, 4000, true}, {12, 18, 0, true}, {1, 16, 600, true},
                 {9, 13, 0, false}, {12, 1, 0, false},   {3, 16, 0, false}};  // unknown primaries
    for (const auto& c : cases) {
        SCOPED_TRACE(c.primaries * 100 + c.transfer);
        const QByteArray icc = nclxProfile(c.primaries, c.transfer, c.peak);
        const std::optional<HdrColours> colours = hdrColours(icc);
        ASSERT_EQ(colours.has_value(), c.hdr);
        if (!c.hdr) continue;
        EXPECT_EQ(colours->primaries, c.primaries);
        EXPECT_EQ(colours->transfer, c.transfer);
        EXPECT_NEAR(colours->peak, c.peak, 1e-6);
    }
}

}  // namespace
}  // namespace quorvane::pictures
