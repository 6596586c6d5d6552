#pragma once
// OpenEXR's scene-linear light shown on an SDR screen by the HDR path's tone map (hdr_colour.h):
// 1.0 is SDR white (203 cd/m²), as a PQ picture's reference white, and the luminance is tone
// mapped with BT.2390's EETF from the peak assumed for PQ content that names none
// (1000 cd/m², 4.9 times white) down to white. Mid grey and darker stay as they are; highlights
// above white roll off into it, and light beyond that peak is white. The colour is scaled along
// with its luminance, converted from the file's primaries to sRGB's, brought into the gamut and
// encoded with sRGB's curve.

#include <QRgb>
#include <array>
#include <vector>

#include "pictures/colour/hdr_colour.h"

namespace quorvane::pictures {

class ExrToSrgb {
public:
    // `primaries`: red, green and blue as x and y (the chromaticities attribute; sRGB's by
    // default), taken with D65 white.
    explicit ExrToSrgb(const std::array<double, 6>& primaries);

    // One pixel; red, green and blue are premultiplied by alpha, as OpenEXR stores them. The
    // result is premultiplied ARGB (opaque when `alpha` is false).
    QRgb pixel(float r, float g, float b, float a, bool alpha) const;

    static constexpr int kGainSteps = 4096;

private:
    std::array<std::array<float, 3>, 3> matrix_{};
    float peak_;  // the light (1.0 = white) that the tone map makes white
    // The gain of the tone map at luminance Y, sampled at sqrt(Y / peak_) = i / kGainSteps.
    std::vector<float> gain_;
};

}  // namespace quorvane::pictures
