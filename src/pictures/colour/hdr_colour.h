#pragma once
// HDR pictures (the PQ and HLG transfers) shown on an SDR screen. Each pixel is decoded to
// linear light, its luminance tone mapped with the EETF of ITU-R BT.2390 from the content's peak
// down to SDR white (203 cd/m², shown as sRGB 1.0) and its colour scaled along, converted from
// its primaries to sRGB's by a matrix, brought into sRGB's gamut towards the grey of the same
// luminance, and encoded with sRGB's curve. Floating point throughout, except two tables whose
// error tests measure: the tone map's gain over the luminance, and sRGB's encoding.

#include <QImage>
#include <array>
#include <vector>

namespace quorvane::pictures::hdr {

constexpr int kPq = 16;   // SMPTE ST 2084
constexpr int kHlg = 18;  // ARIB STD-B67, BT.2100 HLG

constexpr double kSdrWhite = 203.0;       // cd/m², shown as sRGB 1.0
constexpr double kAssumedPqPeak = 1000;   // cd/m², for PQ content that names no peak
constexpr double kHlgDisplayPeak = 1000;  // cd/m², the nominal display of HLG's OOTF

bool isHdrTransfer(int transfer);

// SMPTE ST 2084: the luminance in cd/m² (0..10000) of a PQ signal (0..1), and back.
double pqToNits(double signal);
double nitsToPq(double nits);

// BT.2100 HLG inverse OETF: the scene's linear light (0..1) of an HLG signal (0..1).
double hlgToScene(double signal);

// BT.2390's EETF (no black level lift) on luminance in cd/m²: [0, sourcePeak] onto
// [0, targetPeak], the identity below a knee and a Hermite spline above it, in PQ's terms.
// Light above the source's peak is taken as the peak.
double toneMapped(double nits, double sourcePeak, double targetPeak = kSdrWhite);

// A 3 x 3 matrix, rows times a column of red, green and blue.
using Matrix = std::array<std::array<double, 3>, 3>;

// Linear RGB with these primaries' chromaticities (red, green, blue as x, y) and D65 white
// into linear sRGB.
Matrix toSrgbMatrix(const std::array<double, 6>& primaries);

// Linear sRGB (1.0 = SDR white) brought into 0..1 without changing its luminance or hue: the
// colour moves straight towards the grey of its luminance, just as far as its channels need;
// luminance above white gives white.
std::array<double, 3> intoSrgbGamut(std::array<double, 3> rgb);

// The conversion of 8-bit pixels stored with these primaries (chromaticities as above) and HDR
// transfer to sRGB. `peak`: the content's peak luminance in cd/m² for PQ (0: unknown, taken as
// kAssumedPqPeak); HLG is shown as on its nominal 1000 cd/m² display.
class ToSrgb {
public:
    ToSrgb(const std::array<double, 6>& primaries, int transfer, double peak);

    // Converts the red, green and blue of `width` ARGB32 pixels (not premultiplied) in place;
    // alpha is kept.
    void apply(QRgb* pixels, int width) const;

    static constexpr int kGainSteps = 4096;

private:
    std::array<float, 256> linear_{};   // each 8-bit level's light, 0..1 (PQ: of 10000 cd/m²)
    std::array<float, 3> luminance_{};  // the luminance of linear red, green and blue
    // The gain of the tone map at luminance Y, sampled at sqrt(Y) = i / kGainSteps: the light of
    // each channel times the gain is linear sRGB, 1.0 for SDR white.
    std::vector<float> gain_;
    std::array<std::array<float, 3>, 3> matrix_{};
};

}  // namespace quorvane::pictures::hdr
