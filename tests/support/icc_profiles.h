#pragma once
// ICC profiles built with lcms2 for tests, from published primaries and curves, and pixels
// converted into them: a picture "stored in" a profile is the sRGB original converted to it.
#include <QByteArray>
#include <QImage>
#include <vector>

namespace quorvane::testing {

QByteArray adobeRgbProfile();
QByteArray displayP3Profile();
// Display P3 as a CLUT (A2B0 of a 33-point grid into Lab): no matrix or curve tags at all.
QByteArray displayP3LutProfile();
// Adobe RGB as such a CLUT.
QByteArray adobeRgbLutProfile();
// A grey profile whose levels are linear light.
QByteArray linearGreyProfile();
// The same grey as a CLUT (A2B0 of 255 points into Lab), which Qt cannot read.
QByteArray linearGreyLutProfile();
// CMYK with a CLUT (A2B0) whose inks multiply out in Adobe RGB, so its colours are far from the
// plain (1 - C)(1 - K) formula read as sRGB.
QByteArray cmykProfile();
QByteArray srgbProfile();
// A screen whose red and green colorants are sRGB's green and red, on sRGB's curve: sRGB red
// converted into it comes out as full green, and green as red.
QByteArray swappedRedGreenProfile();

// The sRGB image converted into the RGB profile's colours (RGB32).
QImage convertedFromSrgb(const QImage& srgb, const QByteArray& profile);
// The grey levels of a grey sRGB image, converted into the grey profile's levels.
QImage greyConvertedFromSrgb(const QImage& srgbGrey, const QByteArray& profile);
// The sRGB image as CMYK for cmykProfile(), 4 bytes a pixel, 255 - ink as Adobe stores it.
std::vector<uchar> invertedCmykFromSrgb(const QImage& srgb);

// JPEG files at quality 100 without chroma subsampling, with the profile embedded (none if
// empty): from an RGB32 or Grayscale8 image, or from inverted CMYK bytes.
QByteArray jpegWithProfile(const QImage& image, const QByteArray& profile);
QByteArray cmykJpegWithProfile(const std::vector<uchar>& cmyk, QSize size,
                               const QByteArray& profile);

// Root mean square difference of the colour channels, 0..255; 255 if the sizes differ.
double rmsColourDifference(const QImage& a, const QImage& b);

}  // namespace quorvane::testing
