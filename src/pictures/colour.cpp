#include "pictures/colour.h"

#include <lcms2.h>

#include <QColorSpace>
#include <vector>

namespace quorvane::pictures {

namespace {

// lcms2 handles, closed when they go out of scope.
struct Profile {
    explicit Profile(const QByteArray& icc)
        : handle(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()))) {}
    explicit Profile(cmsHPROFILE h) : handle(h) {}
    ~Profile() {
        if (handle) cmsCloseProfile(handle);
    }
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;
    cmsHPROFILE handle;
};

struct Transform {
    explicit Transform(cmsHTRANSFORM h) : handle(h) {}
    ~Transform() {
        if (handle) cmsDeleteTransform(handle);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    cmsHTRANSFORM handle;
};

// ARGB32 pixels as they lie in memory on a little-endian machine: blue, green, red, alpha.
constexpr cmsUInt32Number kBgra = TYPE_BGRA_8;

// A transform from `source`'s pixels to sRGB, or null when lcms2 cannot build one.
cmsHTRANSFORM toSrgbTransform(cmsHPROFILE source, cmsUInt32Number inputFormat,
                              cmsUInt32Number flags) {
    Profile srgb(cmsCreate_sRGBProfile());
    return cmsCreateTransform(source, inputFormat, srgb.handle, kBgra, INTENT_RELATIVE_COLORIMETRIC,
                              flags | cmsFLAGS_NOCACHE);
}

// Converts through lcms2 the profiles Qt cannot read. Alpha is kept as it is: the colours are
// converted unpremultiplied.
QImage convertWithLcms(QImage image, const QByteArray& icc) {
    Profile profile(icc);
    if (!profile.handle) return image;
    const cmsColorSpaceSignature space = cmsGetColorSpace(profile.handle);
    const bool grey = space == cmsSigGrayData;
    if (!grey && space != cmsSigRgbData) return image;
    Transform transform(toSrgbTransform(profile.handle, grey ? TYPE_GRAY_8 : kBgra,
                                        grey ? 0 : cmsFLAGS_COPY_ALPHA));
    if (!transform.handle) return image;

    const QImage::Format stored = image.format();
    const bool alpha = image.hasAlphaChannel();
    image.convertTo(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    std::vector<uchar> greyRow(grey ? size_t(image.width()) : 0);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (grey) {
            // A grey picture is decoded to equal red, green and blue; its grey level is read
            // back, and its alpha put back after the conversion.
            for (int x = 0; x < image.width(); ++x) greyRow[size_t(x)] = uchar(qGreen(row[x]));
            std::vector<QRgb> alphas(row, row + image.width());
            cmsDoTransform(transform.handle, greyRow.data(), row, cmsUInt32Number(image.width()));
            for (int x = 0; x < image.width(); ++x)
                row[x] = (row[x] & 0x00ffffffU) | (alphas[size_t(x)] & 0xff000000U);
        } else {
            cmsDoTransform(transform.handle, row, row, cmsUInt32Number(image.width()));
        }
    }
    image.convertTo(stored);
    return image;
}

}  // namespace

QImage toSrgb(QImage image, const QByteArray& icc) {
    if (icc.isEmpty() || image.isNull()) return image;
    const QColorSpace space = QColorSpace::fromIccProfile(icc);
    if (space.isValid()) {
        if (space == QColorSpace(QColorSpace::SRgb)) return image;
        image.setColorSpace(space);
        image.convertToColorSpace(QColorSpace::SRgb);
        image.setColorSpace(QColorSpace());
        return image;
    }
    return convertWithLcms(std::move(image), icc);
}

CmykToSrgb::CmykToSrgb(const QByteArray& icc, bool inverted) : inverted_(inverted) {
    if (icc.isEmpty()) return;
    Profile profile(icc);
    if (!profile.handle || cmsGetColorSpace(profile.handle) != cmsSigCmykData) return;
    transform_ = toSrgbTransform(profile.handle, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, 0);
}

CmykToSrgb::~CmykToSrgb() {
    if (transform_) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
}

void CmykToSrgb::convert(const uchar* cmyk, QRgb* out, int width) const {
    if (transform_) {
        cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), cmyk, out, cmsUInt32Number(width));
        for (int x = 0; x < width; ++x) out[x] |= 0xff000000U;
        return;
    }
    for (int x = 0; x < width; ++x, cmyk += 4) {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted_) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        // Now 255 means no ink.
        out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
}

}  // namespace quorvane::pictures
