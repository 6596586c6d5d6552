#include "pictures/display_colour.h"

#include <lcms2.h>

#include <memory>
#include <mutex>

namespace quorvane::display_colour {

namespace {

// An lcms2 transform from sRGB into a screen's profile, closed with its last holder.
class Transform {
public:
    explicit Transform(const QByteArray& icc) {
        cmsHPROFILE screen = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
        if (!screen) return;
        if (cmsGetColorSpace(screen) == cmsSigRgbData) {
            cmsHPROFILE srgb = cmsCreate_sRGBProfile();
            // ARGB32 pixels lie in memory as blue, green, red, alpha (little-endian); alpha is
            // copied as it is.
            handle_ = cmsCreateTransform(srgb, TYPE_BGRA_8, screen, TYPE_BGRA_8,
                                         INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOCACHE);
            cmsCloseProfile(srgb);
        }
        cmsCloseProfile(screen);
    }
    ~Transform() {
        if (handle_) cmsDeleteTransform(handle_);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    bool isValid() const { return handle_ != nullptr; }
    void convert(const uchar* in, uchar* out, int pixels) const {
        cmsDoTransform(handle_, in, out, cmsUInt32Number(pixels));
    }

private:
    cmsHTRANSFORM handle_ = nullptr;
};

// The transform of the profile asked for last: a screen keeps its profile for many pictures.
std::shared_ptr<const Transform> transformFor(const QByteArray& icc) {
    static std::mutex lock;
    static QByteArray lastIcc;
    static std::shared_ptr<const Transform> last;
    const std::lock_guard guard(lock);
    if (!last || lastIcc != icc) {
        last = std::make_shared<const Transform>(icc);
        lastIcc = icc;
    }
    return last;
}

}  // namespace

QImage fromSrgb(QImage image, const QByteArray& icc) {
    if (icc.isEmpty() || image.isNull()) return image;
    const std::shared_ptr<const Transform> transform = transformFor(icc);
    if (!transform->isValid()) return image;
    // The colours are converted unpremultiplied, each row in place.
    const QImage::Format stored = image.format();
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        transform->convert(row, row, image.width());
    }
    image.convertTo(stored);
    return image;
}

}  // namespace quorvane::display_colour
