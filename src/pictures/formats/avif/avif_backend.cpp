// AVIF pictures (AV1 in a HEIF container) through libavif.

#include <avif/avif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "pictures/core/area_scaler.h"
#include "pictures/core/backends.h"
#include "pictures/core/limits.h"
#include "pictures/formats/avif/avif_animation.h"
#include "pictures/formats/avif/avif_colour.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

[[noreturn]] void notReadable() { raise(err::kInvalidPicture, "Invalid AVIF picture"); }

// The loader's limits, which libavif checks while it parses, before anything is decoded.
constexpr auto kMaxSide = uint32_t(limits::kMaxSide);
constexpr auto kMaxPixels = uint32_t(limits::kMaxPixels);
// Rows converted from YUV to RGB at a time: a band of the picture, never all of it.
constexpr int kBandRows = 64;

struct DecoderDeleter {
    void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};

// The file's bytes and libavif's decoder over them, parsed: the first image of the file's
// primary item, not yet decoded.
struct Parsed {
    QByteArray bytes;
    std::unique_ptr<avifDecoder, DecoderDeleter> decoder;
};

Parsed parsed(QIODevice& device) {
    Parsed file{device.readAll(),
                std::unique_ptr<avifDecoder, DecoderDeleter>(avifDecoderCreate())};
    avifDecoder* decoder = file.decoder.get();
    if (!decoder) notReadable();
    // One thread: more make dav1d keep more frames of the whole picture, which costs more time
    // in memory than it saves for a single still picture.
    decoder->maxThreads = 1;
    decoder->imageSizeLimit = kMaxPixels;
    decoder->imageDimensionLimit = kMaxSide;
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    // Files other readers show are not refused for a missing pixi property or a crop that
    // breaks a rule; such a crop is not applied (shownPart).
    decoder->strictFlags = AVIF_STRICT_DISABLED;
    if (avifDecoderSetIOMemory(decoder, reinterpret_cast<const uint8_t*>(file.bytes.constData()),
                               size_t(file.bytes.size())) != AVIF_RESULT_OK ||
        avifDecoderParse(decoder) != AVIF_RESULT_OK || !decoder->image ||
        decoder->image->width == 0 || decoder->image->height == 0)
        notReadable();
    return file;
}

// The part of the decoded picture that is shown: its clean aperture, or all of it when it has
// none or one that cannot be applied (outside the picture, or not on a chroma sample).
QRect shownPart(const avifImage* image) {
    const QRect whole(0, 0, int(image->width), int(image->height));
    if (!(image->transformFlags & AVIF_TRANSFORM_CLAP)) return whole;
    avifCropRect crop{};
    avifDiagnostics diagnostics{};
    if (!avifCropRectConvertCleanApertureBox(&crop, &image->clap, image->width, image->height,
                                             image->yuvFormat, &diagnostics))
        return whole;
    const QRect rect(int(crop.x), int(crop.y), int(crop.width), int(crop.height));
    if (rect.isEmpty() || !whole.contains(rect)) return whole;
    return rect;
}

// The rotation (irot, anticlockwise) and then the mirroring (imir) the file asks for, as the
// transformations that make the stored picture upright. Qt's transformations mirror and flip
// first and turn clockwise after: a mirror after an odd quarter turn is the other mirror before.
QImageIOHandler::Transformations orientation(const avifImage* image) {
    using T = QImageIOHandler::Transformation;
    const int quarters =
        image->transformFlags & AVIF_TRANSFORM_IROT ? (4 - image->irot.angle % 4) % 4 : 0;
    const QImageIOHandler::Transformations turns[] = {
        T::TransformationNone, T::TransformationRotate90, T::TransformationRotate180,
        T::TransformationRotate270};
    int flags = int(turns[quarters]);
    if (image->transformFlags & AVIF_TRANSFORM_IMIR) {
        // Mode 1 exchanges left and right, mode 0 top and bottom.
        const bool leftRight = image->imir.mode == 1;
        flags ^= (leftRight == (quarters % 2 == 0)) ? int(T::TransformationMirror)
                                                    : int(T::TransformationFlip);
    }
    return QImageIOHandler::Transformations(flags);
}

class AvifBackend final : public Backend {
public:
    const char* name() const override { return "avif"; }

    QList<QByteArray> mimeTypes() const override { return {"image/avif"}; }

    // An ISO media file whose ftyp box names the brand avif (a still picture) or avis (a
    // sequence), as major or compatible brand.
    bool recognises(QByteArrayView head) const override {
        if (head.size() < 16 || head.sliced(4, 4) != QByteArrayView("ftyp")) return false;
        const auto* b = reinterpret_cast<const uchar*>(head.data());
        const qsizetype boxSize = qsizetype(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
        const qsizetype end = std::min(head.size(), boxSize);
        for (qsizetype at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {
            const QByteArrayView brand = head.sliced(at, 4);
            if (brand == QByteArrayView("avif") || brand == QByteArrayView("avis")) return true;
        }
        return false;
    }

    // The stored size is that of the clean aperture; the rotation and mirroring are left to
    // the loader, which applies them at the shown size.
    Header readHeader(QIODevice& device) const override {
        const Parsed file = parsed(device);
        const avifImage* image = file.decoder->image;
        Header header;
        header.stored = shownPart(image).size();
        header.orientation = orientation(image);
        header.iccProfile = avifProfile(image);
        return header;
    }

    // The first image is decoded whole (AV1 has no smaller decode), then turned into RGB a band
    // of rows at a time by libavif's own conversion, each band streamed into the scaler.
    QImage decode(QIODevice& device, const Header& header, QRect clip, QSize out) const override {
        const Parsed file = parsed(device);
        avifDecoder* decoder = file.decoder.get();
        if (avifDecoderNextImage(decoder) != AVIF_RESULT_OK) notReadable();
        const avifImage* image = decoder->image;
        const QRect part = shownPart(image);
        if (part.size() != header.stored) notReadable();
        const QRect source = clip.translated(part.topLeft());

        // Views of the YUV planes must start on a chroma sample.
        avifPixelFormatInfo format{};
        avifGetPixelFormatInfo(image->yuvFormat, &format);
        const int shiftX = format.monochrome ? 0 : int(format.chromaShiftX);
        const int shiftY = format.monochrome ? 0 : int(format.chromaShiftY);
        const int left = source.x() >> shiftX << shiftX;
        const int top = source.y() >> shiftY << shiftY;
        const int skip = source.x() - left;
        const int width = source.x() + source.width() - left;

        const bool alpha = image->alphaPlane != nullptr;
        AreaScaler scaler(clip.size(), out, decodedFormat(alpha));
        std::vector<QRgb> band(size_t(width) * kBandRows);
        std::unique_ptr<avifImage, void (*)(avifImage*)> view(avifImageCreateEmpty(),
                                                              avifImageDestroy);
        if (!view) notReadable();
        for (int y = top; y < source.y() + source.height(); y += kBandRows) {
            const int rows = std::min(kBandRows, source.y() + source.height() - y);
            const avifCropRect rect{uint32_t(left), uint32_t(y), uint32_t(width), uint32_t(rows)};
            if (avifImageSetViewRect(view.get(), image, &rect) != AVIF_RESULT_OK) notReadable();
            // The view shares the planes but not how they are coded.
            view->yuvRange = image->yuvRange;
            view->yuvChromaSamplePosition = image->yuvChromaSamplePosition;
            view->colorPrimaries = image->colorPrimaries;
            view->transferCharacteristics = image->transferCharacteristics;
            view->matrixCoefficients = image->matrixCoefficients;
            view->alphaPremultiplied = image->alphaPremultiplied;
            avifRGBImage rgb;
            avifRGBImageSetDefaults(&rgb, view.get());
            rgb.depth = 8;
            rgb.format = AVIF_RGB_FORMAT_BGRA;  // the memory layout of QRgb
            // Each pixel's own chroma sample, as the picture's other readers show it; this also
            // keeps a band's rows independent of its neighbours.
            rgb.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_NEAREST;
            // libyuv's fixed-point conversion is fast but may be a level off, biased for deeper
            // samples and several levels off in limited range: it serves only 8-bit full-range
            // pictures made smaller.
            rgb.avoidLibYUV =
                image->depth > 8 || image->yuvRange == AVIF_RANGE_LIMITED || out == clip.size();
            rgb.alphaPremultiplied = image->alphaPremultiplied;
            rgb.pixels = reinterpret_cast<uint8_t*>(band.data());
            rgb.rowBytes = uint32_t(width) * 4;
            if (avifImageYUVToRGB(view.get(), &rgb) != AVIF_RESULT_OK) notReadable();
            for (int r = std::max(0, source.y() - y); r < rows; ++r) {
                QRgb* row = band.data() + size_t(r) * size_t(width) + skip;
                if (alpha) premultiply(row, source.width(), image->alphaPremultiplied);
                scaler.addRow(row);
            }
        }
        return scaler.take();
    }

private:
    static void premultiply(QRgb* row, int width, bool premultiplied) {
        for (int x = 0; x < width; ++x) {
            const QRgb p = row[x];
            row[x] = premultipliedPixel(qRed(p), qGreen(p), qBlue(p), qAlpha(p), premultiplied);
        }
    }
    std::unique_ptr<AnimationDecoder> animation(QIODevice& device) const override {
        return avifAnimation(device);
    }
};

}  // namespace

const Backend& avifBackend() {
    static const AvifBackend backend;
    return backend;
}

}  // namespace quorvane::pictures
