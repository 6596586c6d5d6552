// Colour conversion with any bytes as the embedded profile: the picture comes back at its size
// and format, converted or as it was, never a crash.
#include <cstdio>
#include <cstdlib>

#include "pictures/colour/colour.h"

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray icc(reinterpret_cast<const char*>(data), qsizetype(size));
    QImage image(17, 3, size % 2 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(qRgba(40, 120, 200, 255));
    const QImage converted = pictures::toSrgb(image, icc);
    if (converted.size() != image.size() || converted.format() != image.format()) std::abort();
    const pictures::CmykToSrgb cmyk(icc, size % 3 == 0);
    const uchar inks[8] = {0, 64, 128, 255, 255, 128, 64, 0};
    QRgb out[2];
    cmyk.convert(inks, out, 2);
    return 0;
}
