// JPEG XL pictures through libjxl.

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "pictures/core/area_scaler.h"
#include "pictures/core/backends.h"
#include "pictures/formats/jxl/jxl_animation.h"
#include "pictures/formats/jxl/jxl_colour.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

[[noreturn]] void notReadable() { raise(err::kInvalidPicture, "Invalid JPEG XL picture"); }

struct DecoderDeleter {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};
struct RunnerDeleter {
    void operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }
};

// The EXIF orientation values that JPEG XL uses, as the transformations that make the stored
// picture upright.
QImageIOHandler::Transformations transformations(JxlOrientation orientation) {
    using T = QImageIOHandler::Transformation;
    switch (orientation) {
        case JXL_ORIENT_FLIP_HORIZONTAL:
            return T::TransformationMirror;
        case JXL_ORIENT_ROTATE_180:
            return T::TransformationRotate180;
        case JXL_ORIENT_FLIP_VERTICAL:
            return T::TransformationFlip;
        case JXL_ORIENT_TRANSPOSE:
            return T::TransformationFlipAndRotate90;
        case JXL_ORIENT_ROTATE_90_CW:
            return T::TransformationRotate90;
        case JXL_ORIENT_ANTI_TRANSPOSE:
            return T::TransformationMirrorAndRotate90;
        case JXL_ORIENT_ROTATE_90_CCW:
            return T::TransformationRotate270;
        default:
            return T::TransformationNone;
    }
}

// The decoder's state for one file: the file is fed to libjxl a block at a time, so memory
// holds no more of the file than libjxl keeps itself.
class Decoding {
public:
    Decoding(QIODevice& device, int events) : device_(device), decoder_(JxlDecoderCreate(nullptr)) {
        // The stored orientation is kept and reported in the header: the loader turns the
        // picture at its shown size.
        if (!decoder_ || JxlDecoderSubscribeEvents(decoder_.get(), events) != JXL_DEC_SUCCESS ||
            JxlDecoderSetKeepOrientation(decoder_.get(), JXL_TRUE) != JXL_DEC_SUCCESS)
            notReadable();
    }

    JxlDecoder* get() const { return decoder_.get(); }

    void useThreads() {
        runner_.reset(JxlThreadParallelRunnerCreate(
            nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads()));
        if (!runner_ || JxlDecoderSetParallelRunner(decoder_.get(), JxlThreadParallelRunner,
                                                    runner_.get()) != JXL_DEC_SUCCESS)
            notReadable();
    }

    // The next event; JXL_DEC_NEED_MORE_INPUT only once the file has ended.
    JxlDecoderStatus next() {
        for (;;) {
            const JxlDecoderStatus status = JxlDecoderProcessInput(decoder_.get());
            if (status != JXL_DEC_NEED_MORE_INPUT || ended_) return status;
            feed();
        }
    }

private:
    void feed() {
        const size_t unread = started_ ? JxlDecoderReleaseInput(decoder_.get()) : 0;
        started_ = true;
        const size_t kept = std::min(unread, buffer_.size());
        std::move(buffer_.end() - qsizetype(kept), buffer_.end(), buffer_.begin());
        buffer_.resize(kept + kBlock);
        const qint64 got = device_.read(reinterpret_cast<char*>(buffer_.data() + kept), kBlock);
        buffer_.resize(kept + size_t(std::max<qint64>(got, 0)));
        JxlDecoderSetInput(decoder_.get(), buffer_.data(), buffer_.size());
        if (got <= 0) {
            ended_ = true;
            JxlDecoderCloseInput(decoder_.get());
        }
    }

    static constexpr qint64 kBlock = 1 << 16;
    QIODevice& device_;
    std::unique_ptr<JxlDecoder, DecoderDeleter> decoder_;
    std::unique_ptr<void, RunnerDeleter> runner_;
    std::vector<uint8_t> buffer_;
    bool started_ = false;
    bool ended_ = false;
};

JxlBasicInfo basicInfo(Decoding& decoding) {
    if (decoding.next() != JXL_DEC_BASIC_INFO) notReadable();
    JxlBasicInfo info;
    if (JxlDecoderGetBasicInfo(decoding.get(), &info) != JXL_DEC_SUCCESS) notReadable();
    return info;
}

// Collects the stripes libjxl gives (from several threads, a group at a time, in no fixed
// order) into rows of the clip and hands complete rows to the scaler from the top. Only rows
// of groups not yet complete are held: a band of groups, whatever the picture's height.
class RowCollector {
public:
    RowCollector(QRect clip, QSize out, bool alpha, bool premultiplied)
        : clip_(clip),
          alpha_(alpha),
          premultiplied_(premultiplied),
          scaler_(clip.size(), out, decodedFormat(alpha)),
          next_(clip.y()) {}

    static void take(void* self, size_t x, size_t y, size_t count, const void* pixels) {
        static_cast<RowCollector*>(self)->stripe(int(x), int(y), int(count),
                                                 static_cast<const float*>(pixels));
    }

    int rowsAdded() const { return scaler_.rowsAdded(); }
    QImage image() { return scaler_.take(); }

private:
    struct Row {
        std::vector<QRgb> pixels;
        int filled = 0;
    };

    // A sample from 0 to 1 as a byte; anything outside, NaN included, is clamped. The value is
    // never negative, so adding a half and cutting off rounds it (lround would be a call).
    static int byte(float sample) {
        const float level = (sample > 0.0f ? (sample < 1.0f ? sample : 1.0f) : 0.0f) * 255.0f;
        return int(level + 0.5f);  // NOLINT(bugprone-incorrect-roundings): never negative
    }

    void stripe(int x, int y, int count, const float* rgba) {
        const int left = std::max(x, clip_.x());
        const int right = std::min(x + count, clip_.x() + clip_.width());
        if (y < clip_.y() || y >= clip_.y() + clip_.height() || left >= right) return;
        std::lock_guard<std::mutex> lock(mutex_);
        Row& row = pending_[y];
        if (row.pixels.empty()) row.pixels.resize(size_t(clip_.width()));
        const float* p = rgba + size_t(left - x) * 4;
        for (int i = left; i < right; ++i, p += 4) {
            const QRgb pixel = qRgba(byte(p[0]), byte(p[1]), byte(p[2]), alpha_ ? byte(p[3]) : 255);
            row.pixels[size_t(i - clip_.x())] =
                alpha_ && !premultiplied_ ? qPremultiply(pixel) : pixel;
        }
        row.filled += right - left;
        // Complete rows go to the scaler in order.
        for (auto it = pending_.begin();
             it != pending_.end() && it->first == next_ && it->second.filled >= clip_.width();
             it = pending_.erase(it), ++next_)
            scaler_.addRow(it->second.pixels.data());
    }

    QRect clip_;
    bool alpha_;
    bool premultiplied_;
    AreaScaler scaler_;
    int next_;
    std::map<int, Row> pending_;
    std::mutex mutex_;
};

class JxlBackend final : public Backend {
public:
    const char* name() const override { return "jxl"; }

    QList<QByteArray> mimeTypes() const override { return {"image/jxl"}; }

    bool recognises(QByteArrayView head) const override {
        const JxlSignature signature =
            JxlSignatureCheck(reinterpret_cast<const uint8_t*>(head.data()), size_t(head.size()));
        return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
    }

    Header readHeader(QIODevice& device) const override {
        Decoding decoding(device, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING);
        const JxlBasicInfo info = basicInfo(decoding);
        Header header;
        header.stored = QSize(int(std::min<uint32_t>(info.xsize, 1u << 30)),
                              int(std::min<uint32_t>(info.ysize, 1u << 30)));
        header.orientation = transformations(info.orientation);
        if (decoding.next() != JXL_DEC_COLOR_ENCODING) notReadable();
        header.iccProfile = jxlDataProfile(decoding.get(), info);
        return header;
    }

    // The first frame's rows stream from libjxl's image-out callback into the scaler. Profiles
    // other than sRGB arrive in the header, which readHeader() gave for the same preference.
    // The callback takes float samples: libjxl 0.7 streams only those; for 8-bit samples it
    // decodes the whole frame first. For a lossy picture libjxl still keeps the strips along
    // its groups' borders for the whole frame, so memory grows with the picture regardless.
    QImage decode(QIODevice& device, const Header& header, QRect clip, QSize out) const override {
        Decoding decoding(device, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE);
        decoding.useThreads();
        const JxlBasicInfo info = basicInfo(decoding);
        if (QSize(int(info.xsize), int(info.ysize)) != header.stored) notReadable();
        if (decoding.next() != JXL_DEC_COLOR_ENCODING) notReadable();
        jxlDataProfile(decoding.get(), info);

        const bool alpha = info.alpha_bits > 0;
        RowCollector rows(clip, out, alpha, info.alpha_premultiplied);
        const JxlPixelFormat format{4, JXL_TYPE_FLOAT, JXL_NATIVE_ENDIAN, 0};
        for (;;) {
            const JxlDecoderStatus status = decoding.next();
            if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
                if (JxlDecoderSetImageOutCallback(decoding.get(), &format, RowCollector::take,
                                                  &rows) != JXL_DEC_SUCCESS)
                    notReadable();
            } else if (status == JXL_DEC_FULL_IMAGE) {
                break;  // the first frame only
            } else {
                // An error or the end of a truncated file: what was decoded, if anything.
                if (rows.rowsAdded() == 0) notReadable();
                break;
            }
        }
        return rows.image();
    }
    std::unique_ptr<AnimationDecoder> animation(QIODevice& device) const override {
        return jxlAnimation(device);
    }
};

}  // namespace

const Backend& jxlBackend() {
    static const JxlBackend backend;
    return backend;
}

}  // namespace quorvane::pictures
