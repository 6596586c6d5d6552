#include "pictures/colour/nclx_colour.h"

#include <QColorSpace>
#include <QPointF>
#include <optional>

namespace quorvane::pictures {

namespace {

struct Primaries {
    QPointF red, green, blue;
};

// The chromaticities of the red, green and blue primaries, all with the D65 white point.
std::optional<Primaries> primaries(int code) {
    switch (code) {
        case 1:  // BT.709, the primaries of sRGB
        case 2:  // unspecified: shown as sRGB
            return Primaries{{0.640, 0.330}, {0.300, 0.600}, {0.150, 0.060}};
        case 5:  // BT.601, 625 lines
            return Primaries{{0.640, 0.330}, {0.290, 0.600}, {0.150, 0.060}};
        case 6:  // BT.601, 525 lines
        case 7:  // SMPTE 240M
            return Primaries{{0.630, 0.340}, {0.310, 0.595}, {0.155, 0.070}};
        case 9:  // BT.2020 and BT.2100
            return Primaries{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}};
        case 12:  // Display P3
            return Primaries{{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}};
        default:
            return std::nullopt;
    }
}

struct Transfer {
    QColorSpace::TransferFunction function;
    float gamma;
};

std::optional<Transfer> transfer(int code) {
    using F = QColorSpace::TransferFunction;
    switch (code) {
        case 1:   // BT.709
        case 2:   // unspecified
        case 6:   // BT.601
        case 13:  // sRGB
        case 14:  // BT.2020, 10 bits
        case 15:  // BT.2020, 12 bits
            return Transfer{F::SRgb, 0.0f};
        case 4:
            return Transfer{F::Gamma, 2.2f};
        case 5:
            return Transfer{F::Gamma, 2.8f};
        case 8:
            return Transfer{F::Linear, 0.0f};
        default:
            return std::nullopt;
    }
}

}  // namespace

QByteArray nclxProfile(int primariesCode, int transferCode) {
    const std::optional<Primaries> p = primaries(primariesCode);
    const std::optional<Transfer> t = transfer(transferCode);
    if (!p || !t) return {};
    const QColorSpace space(QPointF(0.3127, 0.3290), p->red, p->green, p->blue, t->function,
                            t->gamma);
    if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb)) return {};
    return space.iccProfile();
}

}  // namespace quorvane::pictures
