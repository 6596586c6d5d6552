#pragma once
// Colour conversion of decoded pictures into sRGB, the colours a desktop screen is assumed to
// show. A picture carries the ICC profile its pixels are stored in; it is converted at the size
// it is shown, after scaling, so the cost follows the screen. Qt converts the common matrix
// profiles; lcms2 converts what Qt cannot read (LUT-based and grey profiles, CMYK).

#include <QByteArray>
#include <QImage>
#include <memory>
#include <thread>

namespace quorvane::pictures {

// Converts `image` (Format_RGB32 or Format_ARGB32_Premultiplied), whose pixels are stored in the
// colours of the ICC profile `icc`, to sRGB. An empty profile, an sRGB one, and a profile that
// cannot be read or does not describe RGB or grey pixels leave the image as it is.
QImage toSrgb(QImage image, const QByteArray& icc);

// Makes ready what converting from the profile `icc` to sRGB costs before any pixel is
// converted, on a thread of its own, while the picture decodes: a new LUT-based profile's table
// (a few milliseconds). Profiles Qt reads, and those toSrgb() leaves alone, need nothing. wait()
// (or the destructor) returns once it is done; toSrgb() after it finds the table ready.
class SrgbPreparation {
public:
    explicit SrgbPreparation(const QByteArray& icc);
    ~SrgbPreparation();
    SrgbPreparation(const SrgbPreparation&) = delete;
    SrgbPreparation& operator=(const SrgbPreparation&) = delete;

    void wait();

private:
    std::thread thread_;
};

// Converts rows of CMYK pixels, as stored in a JPEG, to sRGB through the file's ICC profile, or
// through the plain formula R = (1 - C)(1 - K) where there is none or it cannot be read.
class CmykToSrgb {
public:
    // `inverted`: the values are stored as 255 - ink (Adobe's files).
    CmykToSrgb(const QByteArray& icc, bool inverted);
    ~CmykToSrgb();
    CmykToSrgb(const CmykToSrgb&) = delete;
    CmykToSrgb& operator=(const CmykToSrgb&) = delete;

    // Converts `width` CMYK pixels of 4 bytes to opaque ARGB32 pixels.
    void convert(const uchar* cmyk, QRgb* out, int width) const;

private:
    void* transform_ = nullptr;  // lcms2's transform, or null for the formula
    bool inverted_;
};

}  // namespace quorvane::pictures
