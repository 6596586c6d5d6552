// WebP through libwebp, at the shown size through libwebp's scaler; an animation's first frame.

#include <webp/decode.h>
#include <webp/demux.h>

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "pictures/core/area_scaler.h"
#include "pictures/core/backends.h"
#include "pictures/core/exif_orientation.h"
#include "pictures/core/limits.h"
#include "pictures/formats/webp/webp_animation.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

[[noreturn]] void notAWebp() { raise(err::kInvalidPicture, "Invalid WebP picture"); }

// libwebp's byte orders that are QImage's 32-bit formats in memory.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr WEBP_CSP_MODE kPremultiplied = MODE_bgrA, kOpaque = MODE_BGRA;
#else
constexpr WEBP_CSP_MODE kPremultiplied = MODE_Argb, kOpaque = MODE_ARGB;
#endif

// The whole file: libwebp decodes from memory. Its size counts against the decode limit.
QByteArray readFile(QIODevice& device) {
    if (device.size() > limits::kMaxDecodedBytes) notAWebp();
    return device.readAll();
}

WebPData dataOf(const QByteArray& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
}

WebPBitstreamFeatures featuresOf(const WebPData& data) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data.bytes, data.size, &features) != VP8_STATUS_OK) notAWebp();
    return features;
}

using Demuxer = std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)>;

// The RIFF chunks; a truncated file still has the ones before the cut.
Demuxer demux(const WebPData& data, bool partial) {
    WebPDemuxState state;
    return Demuxer(partial ? WebPDemuxPartial(&data, &state) : WebPDemux(&data), WebPDemuxDelete);
}

QByteArray chunk(const WebPDemuxer* demuxer, const char* fourcc) {
    WebPChunkIterator it;
    if (!WebPDemuxGetChunk(demuxer, fourcc, 1, &it)) return {};
    QByteArray bytes(reinterpret_cast<const char*>(it.chunk.bytes), qsizetype(it.chunk.size));
    WebPDemuxReleaseChunkIterator(&it);
    return bytes;
}

// An image made `out` pixels large by the area downscaler.
QImage areaAveraged(const QImage& image, QSize out) {
    AreaScaler scaler(image.size(), out, image.format());
    for (int y = 0; y < image.height(); ++y)
        scaler.addRow(reinterpret_cast<const QRgb*>(image.constScanLine(y)));
    return scaler.take();
}

// libwebp decodes a lossless bitstream into a buffer of the whole picture, 4 bytes a pixel,
// whatever part or size is asked for: one that would take more than a whole frame may
// (limits::wholeFrameBytes, which follows the machine in a worker) is refused before anything is
// allocated.
void checkLosslessSize(const uint8_t* bytes, size_t size, QSize stored) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes, size, &features) != VP8_STATUS_OK) notAWebp();
    if (features.format == 2 &&
        qint64(stored.width()) * stored.height() * 4 > limits::wholeFrameBytes())
        notAWebp();
}

// Decodes `clip` of a still bitstream of size `stored` into `out` pixels. libwebp crops, then
// scales by an area average of every source pixel, row by row as it decodes. It crops from
// even coordinates only: at its own size the extra column and row are cut off afterwards. A
// scaled clip from an odd coordinate is decoded at its own size and then averaged, so that no
// half pixel of its neighbours enters it; only where that would pass the decode limit does
// libwebp's scaler take in that extra half pixel.
QImage decodeStill(const uint8_t* bytes, size_t size, QSize stored, QRect clip, QSize out,
                   bool alpha) {
    checkLosslessSize(bytes, size, stored);
    const QRect crop(clip.x() & ~1, clip.y() & ~1, clip.width() + (clip.x() & 1),
                     clip.height() + (clip.y() & 1));
    const bool scaled = out != clip.size();
    if (scaled && crop != clip &&
        qint64(clip.width()) * clip.height() * 4 <= limits::kMaxDecodedBytes)
        return areaAveraged(decodeStill(bytes, size, stored, clip, clip.size(), alpha), out);
    const QSize decoded = scaled ? out : crop.size();
    if (qint64(decoded.width()) * decoded.height() * 4 > limits::kMaxDecodedBytes) notAWebp();
    QImage image(decoded, decodedFormat(alpha));
    if (image.isNull()) notAWebp();
    image.fill(alpha ? 0u : 0xFF000000u);  // rows a truncated file does not reach

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) notAWebp();
    if (crop != QRect(QPoint(), stored)) {
        config.options.use_cropping = 1;
        config.options.crop_left = crop.x();
        config.options.crop_top = crop.y();
        config.options.crop_width = crop.width();
        config.options.crop_height = crop.height();
    }
    if (decoded != crop.size()) {
        config.options.use_scaling = 1;
        config.options.scaled_width = decoded.width();
        config.options.scaled_height = decoded.height();
    }
    config.output.colorspace = alpha ? kPremultiplied : kOpaque;
    config.output.is_external_memory = 1;
    config.output.width = decoded.width();
    config.output.height = decoded.height();
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = size_t(image.sizeInBytes());

    std::unique_ptr<WebPIDecoder, void (*)(WebPIDecoder*)> decoder(WebPIDecode(nullptr, 0, &config),
                                                                   WebPIDelete);
    if (!decoder) notAWebp();
    WebPIUpdate(decoder.get(), bytes, size);  // a truncated file stops where its data ends
    int rows = 0;
    WebPIDecGetRGB(decoder.get(), &rows, nullptr, nullptr, nullptr);
    WebPFreeDecBuffer(&config.output);
    if (rows <= 0) notAWebp();

    if (!scaled && crop != clip)
        image = image.copy(QRect(clip.topLeft() - crop.topLeft(), clip.size()));
    return image;
}

// The first frame of an animation, on its transparent canvas.
QImage decodeFirstFrame(const WebPData& data, QSize canvas, QRect clip, QSize out) {
    const Demuxer demuxer = demux(data, false);
    WebPIterator frame;
    if (!demuxer || !WebPDemuxGetFrame(demuxer.get(), 1, &frame)) notAWebp();
    std::unique_ptr<WebPIterator, void (*)(WebPIterator*)> release(&frame,
                                                                   WebPDemuxReleaseIterator);
    const QRect placed(frame.x_offset, frame.y_offset, frame.width, frame.height);
    if (placed == QRect(QPoint(), canvas))
        return decodeStill(frame.fragment.bytes, frame.fragment.size, canvas, clip, out,
                           frame.has_alpha);

    // A smaller frame is decoded whole and laid on the canvas row by row.
    const QRect framed = placed & clip;
    QImage pixels;
    if (!framed.isEmpty())
        pixels = decodeStill(frame.fragment.bytes, frame.fragment.size, placed.size(),
                             framed.translated(-placed.topLeft()), framed.size(), frame.has_alpha);
    AreaScaler scaler(clip.size(), out);
    std::vector<QRgb> row(size_t(clip.width()));
    for (int y = clip.top(); y <= clip.bottom(); ++y) {
        std::fill(row.begin(), row.end(), 0u);
        if (y >= framed.top() && y <= framed.bottom()) {
            const auto* from =
                reinterpret_cast<const QRgb*>(pixels.constScanLine(y - framed.top()));
            std::copy(from, from + framed.width(), row.begin() + (framed.x() - clip.x()));
        }
        scaler.addRow(row.data());
    }
    return scaler.take();
}

class WebpBackend final : public Backend {
public:
    const char* name() const override { return "webp"; }

    bool recognises(QByteArrayView head) const override {
        return head.size() >= 12 && head.startsWith("RIFF") && head.sliced(8, 4) == "WEBP";
    }

    Header readHeader(QIODevice& device) const override {
        const QByteArray bytes = readFile(device);
        const WebPData data = dataOf(bytes);
        const WebPBitstreamFeatures features = featuresOf(data);
        Header header;
        header.stored = QSize(features.width, features.height);
        if (const Demuxer demuxer = demux(data, true)) {
            header.iccProfile = chunk(demuxer.get(), "ICCP");
            header.orientation = exifOrientation(chunk(demuxer.get(), "EXIF"));
        }
        return header;
    }

    QImage decode(QIODevice& device, const Header& header, QRect clip, QSize out) const override {
        const QByteArray bytes = readFile(device);
        const WebPData data = dataOf(bytes);
        const WebPBitstreamFeatures features = featuresOf(data);
        if (QSize(features.width, features.height) != header.stored) notAWebp();
        if (features.has_animation) return decodeFirstFrame(data, header.stored, clip, out);
        return decodeStill(data.bytes, data.size, header.stored, clip, out, features.has_alpha);
    }
    std::unique_ptr<AnimationDecoder> animation(QIODevice& device) const override {
        return webpAnimation(device);
    }
};

}  // namespace

const Backend& webpBackend() {
    static const WebpBackend backend;
    return backend;
}

}  // namespace quorvane::pictures
