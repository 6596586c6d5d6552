/*
 * Encodes a list of QImages to AVIF bytes in memory with libavif. Each frame is converted from RGB
 * to YUV in an avifImage of its own and handed to one shared encoder; the output exists once
 * avifEncoderFinish has run. A failed step is recorded as a gtest expectation and does not stop
 * the function.
 */
#include "support/avif_frames.h"

#include <gtest/gtest.h>

namespace quorvane::testing {

QByteArray avifFrames(const QList<QImage>& frames, const AvifOptions& options) {
    avifEncoder* encoder = avifEncoderCreate();
    encoder->speed = AVIF_SPEED_FASTEST;
    encoder->timescale = 1000;
    if (options.lossless) encoder->minQuantizer = encoder->maxQuantizer = AVIF_QUANTIZER_LOSSLESS;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QImage pixels = frames[i].convertToFormat(QImage::Format_ARGB32);
        avifImage* image =
            avifImageCreate(uint32_t(pixels.width()), uint32_t(pixels.height()), 8,
                            options.lossless ? AVIF_PIXEL_FORMAT_YUV444 : AVIF_PIXEL_FORMAT_YUV420);
        if (options.lossless)
            image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_IDENTITY;
        else
            avifImageAllocatePlanes(image, AVIF_PLANES_ALL);
        // Runs after the matrix is set and before the conversion, so a matrix chosen here is the
        // one avifImageRGBToYUV uses.
        if (options.describe) options.describe(image);
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, image);
        // ARGB32 lies in memory as B, G, R, A on a little-endian machine.
        rgb.format = AVIF_RGB_FORMAT_BGRA;
        rgb.pixels = const_cast<uint8_t*>(pixels.constBits());
        rgb.rowBytes = uint32_t(pixels.bytesPerLine());
        EXPECT_EQ(avifImageRGBToYUV(image, &rgb), AVIF_RESULT_OK);
        // With durationsMs {40} and durationMs 100, three frames last 40, 100 and 100 ms.
        const int durationMs = options.durationsMs.value(i, options.durationMs);
        EXPECT_EQ(avifEncoderAddImage(encoder, image, uint64_t(durationMs),
                                      frames.size() > 1 ? AVIF_ADD_IMAGE_FLAG_NONE
                                                        : AVIF_ADD_IMAGE_FLAG_SINGLE),
                  AVIF_RESULT_OK);
        avifImageDestroy(image);
    }
    avifRWData out = AVIF_DATA_EMPTY;
    EXPECT_EQ(avifEncoderFinish(encoder, &out), AVIF_RESULT_OK);
    const QByteArray bytes(reinterpret_cast<const char*>(out.data), qsizetype(out.size));
    avifRWDataFree(&out);
    avifEncoderDestroy(encoder);
    return bytes;
}

}  // namespace quorvane::testing
