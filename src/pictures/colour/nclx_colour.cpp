#include "pictures/colour/nclx_colour.h"

#include <lcms2.h>

#include <QColorSpace>
#include <QPointF>
#include <cmath>
#include <memory>

#include "pictures/colour/hdr_colour.h"

namespace quorvane::pictures {

namespace {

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

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using OwnedProfile = std::unique_ptr<void, ProfileCloser>;

// A matrix profile of the primaries with linear curves, which readers that do not know the
// cicp tag take as the nearest plain description, and the cicp tag that names the HDR transfer.
QByteArray hdrProfile(const std::array<double, 6>& p, int primaries, int transfer, double peak) {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE colourants{{p[0], p[1], 1.0}, {p[2], p[3], 1.0}, {p[4], p[5], 1.0}};
    const std::unique_ptr<cmsToneCurve, void (*)(cmsToneCurve*)> linear(cmsBuildGamma(nullptr, 1.0),
                                                                        cmsFreeToneCurve);
    cmsToneCurve* curves[3] = {linear.get(), linear.get(), linear.get()};
    const OwnedProfile profile(cmsCreateRGBProfile(&white, &colourants, curves));
    if (!profile) return {};
    cmsSetProfileVersion(profile.get(), 4.4);
    cmsVideoSignalType cicp{cmsUInt8Number(primaries), cmsUInt8Number(transfer), 0, 1};
    if (!cmsWriteTag(profile.get(), cmsSigcicpTag, &cicp)) return {};
    if (peak > 0) {
        const cmsCIEXYZ luminance{0, peak, 0};
        if (!cmsWriteTag(profile.get(), cmsSigLuminanceTag, &luminance)) return {};
    }
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0) return {};
    QByteArray icc(qsizetype(size), '\0');
    if (!cmsSaveProfileToMem(profile.get(), icc.data(), &size)) return {};
    return icc;
}

}  // namespace

std::optional<std::array<double, 6>> nclxPrimaries(int code) {
    switch (code) {
        case 1:  // BT.709, the primaries of sRGB
        case 2:  // unspecified: shown as sRGB
            return std::array{0.640, 0.330, 0.300, 0.600, 0.150, 0.060};
        case 5:  // BT.601, 625 lines
            return std::array{0.640, 0.330, 0.290, 0.600, 0.150, 0.060};
        case 6:  // BT.601, 525 lines
        case 7:  // SMPTE 240M
            return std::array{0.630, 0.340, 0.310, 0.595, 0.155, 0.070};
        case 9:  // BT.2020 and BT.2100
            return std::array{0.708, 0.292, 0.170, 0.797, 0.131, 0.046};
        case 12:  // Display P3
            return std::array{0.680, 0.320, 0.265, 0.690, 0.150, 0.060};
        default:
            return std::nullopt;
    }
}

QByteArray nclxProfile(int primariesCode, int transferCode, double peak) {
    const std::optional<std::array<double, 6>> p = nclxPrimaries(primariesCode);
    if (p && hdr::isHdrTransfer(transferCode))
        return hdrProfile(*p, primariesCode, transferCode, peak);
    const std::optional<Transfer> t = transfer(transferCode);
    if (!p || !t) return {};
    const QColorSpace space(QPointF(0.3127, 0.3290), QPointF((*p)[0], (*p)[1]),
                            QPointF((*p)[2], (*p)[3]), QPointF((*p)[4], (*p)[5]), t->function,
                            t->gamma);
    if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb)) return {};
    return space.iccProfile();
}

std::optional<HdrColours> hdrColours(const QByteArray& icc) {
    // A profile that has no cicp tag is not opened: the tag's signature is somewhere in the
    // tag table, which a quick search finds or rules out.
    if (icc.size() < 132 || !icc.contains("cicp")) return std::nullopt;
    const OwnedProfile profile(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
    if (!profile) return std::nullopt;
    const auto* cicp =
        static_cast<const cmsVideoSignalType*>(cmsReadTag(profile.get(), cmsSigcicpTag));
    if (!cicp || !hdr::isHdrTransfer(cicp->TransferCharacteristics) ||
        !nclxPrimaries(cicp->ColourPrimaries))
        return std::nullopt;
    const auto* luminance =
        static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), cmsSigLuminanceTag));
    const double peak =
        luminance && std::isfinite(luminance->Y) && luminance->Y > 0 ? luminance->Y : 0;
    return HdrColours{cicp->ColourPrimaries, cicp->TransferCharacteristics, peak};
}

}  // namespace quorvane::pictures
