#include "pictures/colour/colour.h"

#include <lcms2.h>

#include <QColorSpace>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>

#include "pictures/colour/hdr_colour.h"
#include "pictures/colour/nclx_colour.h"
#include "pictures/colour/rgb_table.h"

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

// The colour space a profile names, as a number: a file may name any four bytes, which need
// not be one of the enumeration's values.
cmsUInt32Number colourSpaceOf(cmsHPROFILE profile) {
    return static_cast<cmsUInt32Number>(cmsGetColorSpace(profile));
}

// ARGB32 pixels as they lie in memory on a little-endian machine: blue, green, red, alpha.
constexpr cmsUInt32Number kBgra = TYPE_BGRA_8;

// A transform from `source`'s pixels to sRGB, or null when lcms2 cannot build one.
cmsHTRANSFORM toSrgbTransform(cmsHPROFILE source, cmsUInt32Number inputFormat,
                              cmsUInt32Number outputFormat, cmsUInt32Number flags) {
    Profile srgb(cmsCreate_sRGBProfile());
    return cmsCreateTransform(source, inputFormat, srgb.handle, outputFormat,
                              INTENT_RELATIVE_COLORIMETRIC, flags | cmsFLAGS_NOCACHE);
}

// Runs `work(from, to)` over 0..count in two halves at once, the first on a thread of its own:
// a second core halves the sampling of a new profile's table and the conversion of a picture.
// Should no thread start, the halves run one after the other.
template <class Work>
void inTwoHalves(int count, const Work& work) {
    const int half = count / 2;
    std::thread first;
    try {
        first = std::thread([&] { work(0, half); });
    } catch (const std::system_error&) {
        work(0, half);
    }
    work(half, count);
    if (first.joinable()) first.join();
}

// The few conversions that fill a table are done unoptimised: lcms2's own optimisation of a
// LUT-based profile costs far more than converting the table's points one by one.
constexpr cmsUInt32Number kForTable = cmsFLAGS_NOOPTIMIZE;

// How a new table is sampled: on two cores when the picture waits for it, on one while the
// picture decodes on the other.
enum class Sampling { InTwoHalves, OnThisThread };

// The table sampled from `profile` (whose bytes are `icc`), or null when lcms2 cannot convert
// from it. The last one is kept: the pictures of one camera or phone share their profile, and
// sampling costs about as much as converting a picture of the full view's size.
std::shared_ptr<const RgbTable> tableFor(const QByteArray& icc, cmsHPROFILE profile,
                                         Sampling sampling) {
    static std::mutex lock;
    static QByteArray lastIcc;
    static std::shared_ptr<const RgbTable> last;
    {
        const std::lock_guard guard(lock);
        if (last && lastIcc == icc) return last;
    }
    Transform transform(toSrgbTransform(profile, TYPE_RGB_16, TYPE_RGB_FLT, kForTable));
    if (!transform.handle) return nullptr;
    // A transform made with cmsFLAGS_NOCACHE may convert on several threads at once.
    auto table =
        std::make_shared<const RgbTable>([&](const std::uint16_t* in, float* out, int count) {
            const auto convert = [&](int from, int to) {
                cmsDoTransform(transform.handle, in + from * 3, out + from * 3,
                               cmsUInt32Number(to - from));
            };
            if (sampling == Sampling::InTwoHalves)
                inTwoHalves(count, convert);
            else
                convert(0, count);
        });
    const std::lock_guard guard(lock);
    lastIcc = icc;
    last = table;
    return table;
}

// Converts an RGB picture through a table sampled from its profile. Alpha is kept as it is:
// the colours are converted unpremultiplied.
QImage convertRgb(QImage image, const QByteArray& icc, cmsHPROFILE profile) {
    const std::shared_ptr<const RgbTable> table = tableFor(icc, profile, Sampling::InTwoHalves);
    if (!table) return image;
    const QImage::Format stored = image.format();
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    uchar* bits = image.bits();  // detached here, once, not on two threads at once
    inTwoHalves(image.height(), [&](int from, int to) {
        for (int y = from; y < to; ++y)
            table->apply(reinterpret_cast<QRgb*>(bits + qsizetype(y) * image.bytesPerLine()),
                         image.width());
    });
    image.convertTo(stored);
    return image;
}

// Converts a grey picture (decoded to equal red, green and blue) through a table of its 256
// grey levels. Alpha is kept as it is.
QImage convertGrey(QImage image, cmsHPROFILE profile) {
    Transform transform(toSrgbTransform(profile, TYPE_GRAY_8, kBgra, kForTable));
    if (!transform.handle) return image;
    std::array<uchar, 256> levels;
    std::iota(levels.begin(), levels.end(), 0);
    std::array<QRgb, 256> table;
    cmsDoTransform(transform.handle, levels.data(), table.data(), 256);
    const QImage::Format stored = image.format();
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = (table[size_t(qGreen(row[x]))] & 0x00ffffffU) | (row[x] & 0xff000000U);
    }
    image.convertTo(stored);
    return image;
}

// Tone maps an HDR picture into sRGB. Alpha is kept as it is: the colours are converted
// unpremultiplied.
QImage convertHdr(QImage image, const HdrColours& colours) {
    const std::optional<std::array<double, 6>> primaries = nclxPrimaries(colours.primaries);
    if (!primaries) return image;
    const hdr::ToSrgb conversion(*primaries, colours.transfer, colours.peak);
    const QImage::Format stored = image.format();
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    uchar* bits = image.bits();  // detached here, once, not on two threads at once
    inTwoHalves(image.height(), [&](int from, int to) {
        for (int y = from; y < to; ++y)
            conversion.apply(reinterpret_cast<QRgb*>(bits + qsizetype(y) * image.bytesPerLine()),
                             image.width());
    });
    image.convertTo(stored);
    return image;
}

// Converts through lcms2 the profiles Qt cannot read.
QImage convertWithLcms(QImage image, const QByteArray& icc) {
    Profile profile(icc);
    if (!profile.handle) return image;
    const cmsUInt32Number space = colourSpaceOf(profile.handle);
    if (space == cmsSigRgbData) return convertRgb(std::move(image), icc, profile.handle);
    if (space == cmsSigGrayData) return convertGrey(std::move(image), profile.handle);
    return image;
}

}  // namespace

SrgbPreparation::SrgbPreparation(const QByteArray& icc) {
    if (icc.isEmpty() || hdrColours(icc) || QColorSpace::fromIccProfile(icc).isValid()) return;
    try {
        thread_ = std::thread([icc] {
            Profile profile(icc);
            if (profile.handle && colourSpaceOf(profile.handle) == cmsSigRgbData)
                tableFor(icc, profile.handle, Sampling::OnThisThread);
        });
    } catch (const std::system_error&) {
        // No thread: toSrgb() samples the table itself.
    }
}

SrgbPreparation::~SrgbPreparation() { wait(); }

void SrgbPreparation::wait() {
    if (thread_.joinable()) thread_.join();
}

QImage toSrgb(QImage image, const QByteArray& icc) {
    if (icc.isEmpty() || image.isNull()) return image;
    // HDR is told by the profile's cicp tag, before Qt reads the rest as a plain profile.
    if (const std::optional<HdrColours> colours = hdrColours(icc))
        return convertHdr(std::move(image), *colours);
    const QColorSpace space = QColorSpace::fromIccProfile(icc);
    if (space.isValid()) {
        if (space == QColorSpace(QColorSpace::SRgb)) return image;
        // Converted unpremultiplied, as through a table below: an opaque pixel comes out the same
        // whether the picture has an alpha channel or not (an animation's frames always have).
        const QImage::Format stored = image.format();
        if (image.hasAlphaChannel()) image.convertTo(QImage::Format_ARGB32);
        image.setColorSpace(space);
        image.convertToColorSpace(QColorSpace::SRgb);
        image.setColorSpace(QColorSpace());
        image.convertTo(stored);
        return image;
    }
    return convertWithLcms(std::move(image), icc);
}

CmykToSrgb::CmykToSrgb(const QByteArray& icc, bool inverted) : inverted_(inverted) {
    if (icc.isEmpty()) return;
    Profile profile(icc);
    if (!profile.handle || colourSpaceOf(profile.handle) != cmsSigCmykData) return;
    transform_ =
        toSrgbTransform(profile.handle, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, kBgra, 0);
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
