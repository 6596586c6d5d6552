/*
 * Prefers embedded ICC bytes to the nclx colour codes, and copies them so the profile stays valid
 * after libavif frees the image.
 */
#include "pictures/formats/avif/avif_colour.h"

#include "pictures/colour/nclx_colour.h"

namespace quorvane::pictures {

QByteArray avifProfile(const avifImage* image) {
    if (image->icc.size > 0)
        return QByteArray(reinterpret_cast<const char*>(image->icc.data),
                          qsizetype(image->icc.size));
    return nclxProfile(int(image->colorPrimaries), int(image->transferCharacteristics));
}

}  // namespace quorvane::pictures
