/*
 * Builds ICC profiles in memory with lcms2, converts pixels into them and packs pixels as JPEG
 * bytes with a profile embedded. The table profiles are made by lutProfile, which asks a sampler
 * for the Lab colour of each grid node; the samplers run a simpler profile through an lcms2
 * transform. Profile handles change owner on the way: saved and asLutProfile close the one they
 * are given, while a handle from opened is the caller's to close. The ink model in cmykProfile and
 * its inverse in invertedCmykFromSrgb must change together.
 */
#include "support/icc_profiles.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace quorvane::testing {

namespace {

const cmsCIExyY kD65{0.3127, 0.3290, 1.0};

// Serialises the profile and closes it, so the handle is dead afterwards. The first save, with no
// buffer, only reports the size needed; the second fills the bytes.
QByteArray saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// lcms2's parametric type 4 takes g, a, b, c, d: (a * x + b)^g from d upwards and c * x below it.
// An input of 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about 0.214. The caller frees the curve.
cmsToneCurve* srgbCurve() {
    const cmsFloat64Number p[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, p);
}

// Uses one curve for all three channels and frees it, so callers can pass a freshly built curve
// inline. The returned profile is the caller's to close or to hand to saved.
cmsHPROFILE rgbProfile(const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve) {
    cmsToneCurve* curves[] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&kD65, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profile;
}

cmsHPROFILE displayP3() {
    return rgbProfile({{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, srgbCurve());
}

cmsHPROFILE opened(const QByteArray& bytes) {
    return cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
}

// A profile of class and colour space whose A2B0 is a CLUT of `points` a side into Lab,
// sampled by `sampler` (16-bit inputs, Lab as doubles).
template <class Sampler>
QByteArray lutProfile(cmsProfileClassSignature deviceClass, cmsColorSpaceSignature space,
                      int inputs, int points, Sampler sampler) {
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, deviceClass);
    cmsSetColorSpace(profile, space);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, cmsUInt32Number(inputs), 3);
    // The table has points^inputs nodes of three values, so its size grows fast with the inputs:
    // 33 points for RGB make 35,937 nodes, 17 points for CMYK 83,521.
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(points),
                                            cmsUInt32Number(inputs), 3, nullptr);
    // lcms2 takes a plain function pointer, which a capturing lambda cannot become, so the sampler
    // travels through the cargo pointer. Returning TRUE keeps the sampling going.
    cmsStageSampleCLut16bit(
        clut,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
            cmsCIELab lab = (*static_cast<Sampler*>(cargo))(in);
            cmsFloat2LabEncoded(out, &lab);
            return TRUE;
        },
        &sampler, 0);
    // The tag's layout wants curves around the table: identity curves.
    cmsPipelineInsertStage(pipeline, cmsAT_END,
                           cmsStageAllocToneCurves(nullptr, cmsUInt32Number(inputs), nullptr));
    // The pipeline owns its stages once they are inserted, so cmsPipelineFree also releases the
    // table. cmsWriteTag keeps a copy of its own, which is why the pipeline can be freed before
    // the profile is saved.
    cmsPipelineInsertStage(pipeline, cmsAT_END, clut);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsPipelineFree(pipeline);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    return saved(profile);
}

}  // namespace

QByteArray adobeRgbProfile() {
    return saved(rgbProfile({{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}},
                            cmsBuildGamma(nullptr, 563.0 / 256.0)));
}

QByteArray displayP3Profile() { return saved(displayP3()); }

QByteArray srgbProfile() { return saved(cmsCreate_sRGBProfile()); }

QByteArray swappedRedGreenProfile() {
    return saved(rgbProfile({{0.30, 0.60, 1}, {0.64, 0.33, 1}, {0.15, 0.06, 1}}, srgbCurve()));
}

namespace {

// The profile `source` (RGB or grey, read through `format`) resampled as a CLUT profile of
// `points` a side; `source` is closed.
QByteArray asLutProfile(cmsHPROFILE source, cmsUInt32Number format, cmsColorSpaceSignature space,
                        int channels, int points) {
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(source, format, lab, TYPE_Lab_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    // Called once per grid node with the node's 16-bit inputs, which must match the channel count
    // of `format`. It holds only the transform's handle, so the transform may be deleted only
    // after lutProfile has returned.
    auto sample = [toLab](const cmsUInt16Number in[]) {
        cmsCIELab result;
        cmsDoTransform(toLab, in, &result, 1);
        return result;
    };
    QByteArray bytes = lutProfile(cmsSigDisplayClass, space, channels, points, sample);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(source);
    return bytes;
}

QByteArray asRgbLutProfile(cmsHPROFILE rgb) {
    return asLutProfile(rgb, TYPE_RGB_16, cmsSigRgbData, 3, 33);
}

}  // namespace

QByteArray displayP3LutProfile() { return asRgbLutProfile(displayP3()); }

// The temporary profile bytes live until the end of the full expression, and so outlast the
// resampling that reads them.
QByteArray adobeRgbLutProfile() { return asRgbLutProfile(opened(adobeRgbProfile())); }

QByteArray linearGreyProfile() {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return saved(profile);
}

QByteArray linearGreyLutProfile() {
    // As many points as the tag holds (255): lightness rises steeply from black in linear light.
    return asLutProfile(opened(linearGreyProfile()), TYPE_GRAY_16, cmsSigGrayData, 1, 255);
}

QByteArray cmykProfile() {
    const QByteArray adobe = adobeRgbProfile();
    cmsHPROFILE rgb = opened(adobe);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(rgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    // Inks run from 0 (none) to 65535 (full). Each of C, M and Y takes away its share of red,
    // green or blue, and K scales what is left: half cyan with half black leaves 0.5 * 0.5 = 0.25
    // of red. The products are used as encoded Adobe RGB values, not as linear light.
    auto sample = [toLab](const cmsUInt16Number in[]) {
        const double k = 1 - in[3] / 65535.0;
        const double light[] = {(1 - in[0] / 65535.0) * k, (1 - in[1] / 65535.0) * k,
                                (1 - in[2] / 65535.0) * k};
        cmsCIELab result;
        cmsDoTransform(toLab, light, &result, 1);
        return result;
    };
    QByteArray bytes = lutProfile(cmsSigOutputClass, cmsSigCmykData, 4, 17, sample);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(rgb);
    return bytes;
}

QImage convertedFromSrgb(const QImage& srgb, const QByteArray& profile) {
    // The image may still share its pixels with `srgb` here; the non-const scanLine below detaches
    // it, so the caller's picture stays as it was.
    QImage image = srgb.convertToFormat(QImage::Format_RGB32);
    cmsHPROFILE from = cmsCreate_sRGBProfile();
    cmsHPROFILE to = opened(profile);
    cmsHTRANSFORM transform =
        cmsCreateTransform(from, TYPE_BGRA_8, to, TYPE_BGRA_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    // Converts each row in place. lcms2 does not write the fourth byte unless asked to copy alpha,
    // so it keeps its value.
    for (int y = 0; y < image.height(); ++y)
        cmsDoTransform(transform, image.scanLine(y), image.scanLine(y),
                       cmsUInt32Number(image.width()));
    cmsDeleteTransform(transform);
    cmsCloseProfile(to);
    cmsCloseProfile(from);
    return image;
}

QImage greyConvertedFromSrgb(const QImage& srgbGrey, const QByteArray& profile) {
    QImage image = srgbGrey.convertToFormat(QImage::Format_Grayscale8);
    // Pairs the grey profile with the sRGB curve, so the input levels are read as sRGB greys; a
    // plain gamma here would shift the midtones.
    cmsToneCurve* curve = srgbCurve();
    cmsHPROFILE from = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    cmsHPROFILE to = opened(profile);
    cmsHTRANSFORM transform =
        cmsCreateTransform(from, TYPE_GRAY_8, to, TYPE_GRAY_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    // Goes row by row because Grayscale8 rows are padded to 4 bytes, so the pixels are not
    // contiguous for every width.
    for (int y = 0; y < image.height(); ++y)
        cmsDoTransform(transform, image.scanLine(y), image.scanLine(y),
                       cmsUInt32Number(image.width()));
    cmsDeleteTransform(transform);
    cmsCloseProfile(to);
    cmsCloseProfile(from);
    return image;
}

// Splits each Adobe RGB pixel into inks so that cmykProfile's products give it back. For (153, 51,
// 0) the light is 0.6, 0.2 and 0, k is 0.5 * (1 - 0.6) = 0.2, and the bytes are 191, 64, 0 and
// 204; 0.75 * 0.8 is 0.6 again.
std::vector<uchar> invertedCmykFromSrgb(const QImage& srgb) {
    const QImage image = convertedFromSrgb(srgb, adobeRgbProfile());
    std::vector<uchar> cmyk;
    cmyk.reserve(size_t(image.width()) * size_t(image.height()) * 4);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const double light[] = {qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0};
            const double brightest = std::max({light[0], light[1], light[2]});
            // Keeps 1 - k between 0.5 and 1, so the division below never meets zero, and no
            // quotient passes 1 because the brightest channel b gives 2b / (1 + b).
            const double k = 0.5 * (1 - brightest);  // some black ink, never all of it
            for (double l : light) cmyk.push_back(uchar(std::lround(255 * l / (1 - k))));
            cmyk.push_back(uchar(std::lround(255 * (1 - k))));
        }
    }
    return cmyk;
}

namespace {

// Calls `row` once per line, top to bottom, to fill width * components bytes. The standard libjpeg
// error handler ends the process on a fatal error, so there is no failure result to check.
QByteArray compressed(int width, int height, int components, J_COLOR_SPACE space,
                      const QByteArray& profile, const std::function<void(int, uchar*)>& row) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // With a null buffer jpeg_mem_dest allocates and grows one itself; pointer and size are final
    // only after jpeg_finish_compress, and the memory is released with free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = space;
    // Picks its defaults from in_color_space, so that is set before it, and it resets quality and
    // sampling, so those come after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // The default for colour input halves the chroma resolution; equal factors for all components
    // keep it full.
    for (int c = 0; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    // The profile goes into APP2 markers, which libjpeg accepts only between jpeg_start_compress
    // and the first scanline.
    if (!profile.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(profile.constData()),
                               unsigned(profile.size()));
    std::vector<uchar> line(size_t(width) * size_t(components));
    for (int y = 0; y < height; ++y) {
        row(y, line.data());
        JSAMPROW rows[] = {line.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    free(buffer);  // NOLINT(cppcoreguidelines-no-malloc)
    return bytes;
}

}  // namespace

QByteArray jpegWithProfile(const QImage& image, const QByteArray& profile) {
    if (image.format() == QImage::Format_Grayscale8)
        return compressed(
            image.width(), image.height(), 1, JCS_GRAYSCALE, profile,
            [&](int y, uchar* line) { std::copy_n(image.constScanLine(y), image.width(), line); });
    // RGB888 matches JCS_RGB byte for byte. Its rows are padded to 4 bytes, so only width * 3 are
    // copied: 15 of 16 for a width of 5.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    return compressed(rgb.width(), rgb.height(), 3, JCS_RGB, profile, [&](int y, uchar* line) {
        std::copy_n(rgb.constScanLine(y), rgb.width() * 3, line);
    });
}

// `cmyk` must hold width * height * 4 bytes without row padding. The bytes are stored as given,
// already inverted; libjpeg does not invert them.
QByteArray cmykJpegWithProfile(const std::vector<uchar>& cmyk, QSize size,
                               const QByteArray& profile) {
    const size_t stride = size_t(size.width()) * 4;
    QByteArray bytes = compressed(
        size.width(), size.height(), 4, JCS_CMYK, profile,
        [&](int y, uchar* line) { std::copy_n(cmyk.data() + size_t(y) * stride, stride, line); });
    return bytes;
}

double rmsColourDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += double(d) * d;
        }
    }
    // Averages over channels as well as pixels: two images that differ by 10 in red alone give
    // sqrt(100 / 3), about 5.8. The 3.0 makes the product a double, so large sizes do not overflow
    // an int.
    return std::sqrt(sum / (3.0 * x.width() * x.height()));
}

}  // namespace quorvane::testing
