// An animated WebP through libwebp's demuxer and animation decoder, which compose each frame on
// its own canvas by the file's rules of disposal and blending. The canvas is shown as it is,
// premultiplied, without a copy; its colours are those of the file's ICCP chunk, if it has one.
// The demuxer wants the whole file in memory: a file is mapped rather than read, and the pages
// a frame was decoded from leave the process's memory after it, so that playing takes the
// decoder's canvases, not the file's size as well.

#include "pictures/formats/webp/webp_animation.h"

#include <sys/mman.h>
#include <webp/demux.h>

#include <QFileDevice>
#include <QtEndian>
#include <algorithm>

#include "pictures/core/limits.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

[[noreturn]] void notAnAnimatedWebp() { raise(err::kInvalidPicture, "Invalid WebP animation"); }

// libwebp's byte order that is QImage's premultiplied ARGB in memory.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr WEBP_CSP_MODE kPremultiplied = MODE_bgrA;
#else
constexpr WEBP_CSP_MODE kPremultiplied = MODE_Argb;
#endif

class WebpAnimation final : public AnimationDecoder {
public:
    explicit WebpAnimation(QIODevice& device) {
        auto* file = qobject_cast<QFileDevice*>(&device);
        if (file && file->size() > 0) {
            mapped_ = file->map(0, file->size());
            mappedSize_ = size_t(file->size());
        }
        if (!mapped_) bytes_ = device.readAll();
        const WebPData data{
            mapped_ ? mapped_ : reinterpret_cast<const uint8_t*>(bytes_.constData()),
            mapped_ ? mappedSize_ : size_t(bytes_.size())};
        WebPAnimDecoderOptions options;
        if (!WebPAnimDecoderOptionsInit(&options)) notAnAnimatedWebp();
        options.color_mode = kPremultiplied;
        options.use_threads = 0;
        decoder_ = WebPAnimDecoderNew(&data, &options);
        if (!decoder_ || !WebPAnimDecoderGetInfo(decoder_, &info_) || info_.frame_count < 2 ||
            qint64(info_.canvas_width) * info_.canvas_height * 4 > limits::kMaxDecodedBytes) {
            WebPAnimDecoderDelete(decoder_);
            notAnAnimatedWebp();
        }
        WebPChunkIterator chunk;
        if (WebPDemuxGetChunk(WebPAnimDecoderGetDemuxer(decoder_), "ICCP", 1, &chunk)) {
            icc_ = QByteArray(reinterpret_cast<const char*>(chunk.chunk.bytes),
                              qsizetype(chunk.chunk.size));
            WebPDemuxReleaseChunkIterator(&chunk);
        }
    }
    ~WebpAnimation() override { WebPAnimDecoderDelete(decoder_); }
    WebpAnimation(const WebpAnimation&) = delete;
    WebpAnimation& operator=(const WebpAnimation&) = delete;

    int plays() const override { return int(info_.loop_count); }
    const QImage& canvas() const override { return canvas_; }
    int delayMs() const override { return delayMs_; }
    QByteArray iccProfile() const override { return icc_; }
    int frameCount(int) override {
        return int(std::min<uint32_t>(info_.frame_count, animation::kMaxFrames));
    }

    bool next() override {
        if (frames_ >= animation::kMaxFrames || !WebPAnimDecoderHasMoreFrames(decoder_))
            return false;
        uint8_t* pixels = nullptr;
        int timestamp = 0;  // when the frame ends, from the start
        if (!WebPAnimDecoderGetNext(decoder_, &pixels, &timestamp)) return false;
        const int width = int(info_.canvas_width), height = int(info_.canvas_height);
        canvas_ = QImage(pixels, width, height, width * 4, QImage::Format_ARGB32_Premultiplied);
        // The mapping's pages stay in the page cache; they come back when read again.
        if (mapped_) madvise(mapped_, mappedSize_, MADV_DONTNEED);
        delayMs_ = animation::boundedDelayMs(qint64(timestamp) - lastTimestamp_);
        lastTimestamp_ = timestamp;
        ++frames_;
        return true;
    }

private:
    // The demuxer reads the file from here: the file mapped (it stays mapped while its device is
    // open, as the animation session keeps it) or, for another device, its bytes.
    uchar* mapped_ = nullptr;
    size_t mappedSize_ = 0;
    QByteArray bytes_;
    WebPAnimDecoder* decoder_ = nullptr;
    WebPAnimInfo info_{};
    QImage canvas_;
    QByteArray icc_;
    int lastTimestamp_ = 0;
    int delayMs_ = 100;
    int frames_ = 0;
};

}  // namespace

std::unique_ptr<AnimationDecoder> webpAnimation(QIODevice& device) {
    return std::make_unique<WebpAnimation>(device);
}

}  // namespace quorvane::pictures
