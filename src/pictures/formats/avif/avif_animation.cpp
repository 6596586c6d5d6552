// An AVIF image sequence through libavif: each image is a whole frame, converted from YUV
// straight onto the canvas and premultiplied there, in the colours the sequence names.

#include "pictures/formats/avif/avif_animation.h"

#include <avif/avif.h>

#include <algorithm>
#include <memory>

#include "pictures/core/backend.h"
#include "pictures/core/limits.h"
#include "pictures/formats/avif/avif_colour.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

[[noreturn]] void notASequence() { raise(err::kInvalidPicture, "Invalid AVIF sequence"); }

struct DecoderDeleter {
    void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};

class AvifAnimation final : public AnimationDecoder {
public:
    explicit AvifAnimation(QIODevice& device)
        : bytes_(device.readAll()), decoder_(avifDecoderCreate()) {
        avifDecoder* decoder = decoder_.get();
        if (!decoder) notASequence();
        decoder->maxThreads = 1;
        decoder->imageSizeLimit = uint32_t(limits::kMaxPixels);
        decoder->imageDimensionLimit = uint32_t(limits::kMaxSide);
        decoder->ignoreExif = AVIF_TRUE;
        decoder->ignoreXMP = AVIF_TRUE;
        // As for a still picture: a missing pixi property or a crop that breaks a rule does
        // not refuse the file.
        decoder->strictFlags = AVIF_STRICT_DISABLED;
        if (avifDecoderSetIOMemory(decoder, reinterpret_cast<const uint8_t*>(bytes_.constData()),
                                   size_t(bytes_.size())) != AVIF_RESULT_OK ||
            avifDecoderParse(decoder) != AVIF_RESULT_OK || decoder->imageCount < 2 ||
            !decoder->image)
            notASequence();
        const QSize size(int(decoder->image->width), int(decoder->image->height));
        if (size.isEmpty() || qint64(size.width()) * size.height() * 4 > limits::kMaxDecodedBytes)
            notASequence();
        canvas_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        icc_ = avifProfile(decoder->image);
    }

    // This libavif reads no repetition count: a sequence plays for ever.
    int plays() const override { return 0; }
    const QImage& canvas() const override { return canvas_; }
    int delayMs() const override { return delayMs_; }
    QByteArray iccProfile() const override { return icc_; }
    int frameCount(int) override { return std::min(decoder_->imageCount, animation::kMaxFrames); }

    bool next() override {
        avifDecoder* decoder = decoder_.get();
        if (frames_ >= animation::kMaxFrames || avifDecoderNextImage(decoder) != AVIF_RESULT_OK)
            return false;
        const avifImage* image = decoder->image;
        if (int(image->width) != canvas_.width() || int(image->height) != canvas_.height())
            return false;
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, image);
        rgb.depth = 8;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        rgb.format = AVIF_RGB_FORMAT_BGRA;  // the memory layout of QRgb
#else
        rgb.format = AVIF_RGB_FORMAT_ARGB;
#endif
        // Converted as the still picture of the first frame is at its own size: each pixel's
        // own chroma sample, libavif's exact conversion, alpha premultiplied here.
        rgb.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_NEAREST;
        rgb.avoidLibYUV = AVIF_TRUE;
        rgb.alphaPremultiplied = image->alphaPremultiplied;
        rgb.pixels = canvas_.bits();
        rgb.rowBytes = uint32_t(canvas_.bytesPerLine());
        if (avifImageYUVToRGB(image, &rgb) != AVIF_RESULT_OK) return false;
        if (image->alphaPlane) premultiply(image->alphaPremultiplied);
        delayMs_ = animation::roundedDelayMs(decoder->imageTiming.duration * 1000.0);
        ++frames_;
        return true;
    }

private:
    void premultiply(bool storedPremultiplied) {
        for (int y = 0; y < canvas_.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(canvas_.scanLine(y));
            for (int x = 0; x < canvas_.width(); ++x) {
                const QRgb p = row[x];
                row[x] = premultipliedPixel(qRed(p), qGreen(p), qBlue(p), qAlpha(p),
                                            storedPremultiplied);
            }
        }
    }

    QByteArray bytes_;  // libavif reads the file from here
    std::unique_ptr<avifDecoder, DecoderDeleter> decoder_;
    QImage canvas_;
    QByteArray icc_;
    int delayMs_ = 100;
    int frames_ = 0;
};

}  // namespace

std::unique_ptr<AnimationDecoder> avifAnimation(QIODevice& device) {
    return std::make_unique<AvifAnimation>(device);
}

}  // namespace quorvane::pictures
