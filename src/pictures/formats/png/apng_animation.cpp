// An APNG's frames composed on its canvas: each frame's pixels, decoded by libspng from a PNG
// stream of their own, replace the canvas under them or are blended over it, and the frame is
// then disposed of: kept, cleared to transparent, or put back as it was before it was drawn.

#include "pictures/formats/png/apng_animation.h"

#include <spng.h>

#include <QRect>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "pictures/core/limits.h"
#include "pictures/formats/png/apng_chunks.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// The frame's pixels as premultiplied ARGB, row after row; empty when they cannot be decoded.
// `icc`, when given, receives the colour profile the frame's stream carries.
std::vector<QRgb> framePixels(const ApngFrame& frame, QByteArray* icc) {
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(0));
    size_t size = 0;
    if (!ctx || spng_set_png_buffer(ctx.get(), frame.png.constData(), size_t(frame.png.size())) ||
        spng_set_chunk_limits(ctx.get(), size_t(64) << 20, size_t(64) << 20))
        return {};
    spng_iccp iccp;
    if (icc && spng_get_iccp(ctx.get(), &iccp) == 0)
        *icc = QByteArray(iccp.profile, qsizetype(iccp.profile_len));
    if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) ||
        size != size_t(frame.rect.width()) * size_t(frame.rect.height()) * 4)
        return {};
    std::vector<std::uint8_t> rgba(size);
    if (spng_decode_image(ctx.get(), rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
        return {};
    std::vector<QRgb> pixels(size / 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const std::uint8_t* p = rgba.data() + 4 * i;
        pixels[i] = qPremultiply(qRgba(p[0], p[1], p[2], p[3]));
    }
    return pixels;
}

// Premultiplied `source` over `under`.
QRgb over(QRgb source, QRgb under) {
    const uint alpha = qAlpha(source);
    if (alpha == 255) return source;
    if (alpha == 0) return under;
    const auto mix = [&](int shift) {
        const uint s = (source >> shift) & 0xFF, u = (under >> shift) & 0xFF;
        return (s + (u * (255 - alpha) + 127) / 255) << shift;
    };
    return mix(24) | mix(16) | mix(8) | mix(0);
}

class ApngAnimation final : public AnimationDecoder {
public:
    explicit ApngAnimation(QIODevice& device) : chunks_(device) {
        const QSize size = chunks_.size();
        if (qint64(size.width()) * size.height() * 4 > limits::kMaxDecodedBytes)
            raise(err::kInvalidPicture, "Invalid APNG");
        canvas_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        canvas_.fill(Qt::transparent);
    }

    int plays() const override { return chunks_.plays(); }
    int frameCount(int) override { return std::min(chunks_.frames(), animation::kMaxFrames); }
    const QImage& canvas() const override { return canvas_; }
    int delayMs() const override { return delayMs_; }
    QByteArray iccProfile() const override { return icc_; }

    bool next() override {
        if (frames_ >= animation::kMaxFrames) return false;
        const std::optional<ApngFrame> frame = chunks_.nextFrame();
        if (!frame) return false;
        // The first frame carries the file's colour profile.
        const std::vector<QRgb> pixels = framePixels(*frame, frames_ == 0 ? &icc_ : nullptr);
        if (pixels.empty()) return false;
        dispose();
        if (frame->disposal == ApngDisposal::Previous && frames_ > 0)
            saved_ = canvas_.copy(frame->rect);
        draw(*frame, pixels);
        // The first frame put back leaves the canvas as it was before: empty.
        disposal_ = frame->disposal == ApngDisposal::Previous && frames_ == 0
                        ? ApngDisposal::Background
                        : frame->disposal;
        lastRect_ = frame->rect;
        delayMs_ = frame->delayMs;
        ++frames_;
        return true;
    }

private:
    void dispose() {
        if (disposal_ == ApngDisposal::Background) {
            for (int y = lastRect_.top(); y <= lastRect_.bottom(); ++y) {
                QRgb* row = reinterpret_cast<QRgb*>(canvas_.scanLine(y));
                std::fill(row + lastRect_.left(), row + lastRect_.right() + 1, 0u);
            }
        } else if (disposal_ == ApngDisposal::Previous && !saved_.isNull()) {
            for (int y = 0; y < saved_.height(); ++y)
                std::copy_n(reinterpret_cast<const QRgb*>(saved_.constScanLine(y)), saved_.width(),
                            reinterpret_cast<QRgb*>(canvas_.scanLine(lastRect_.top() + y)) +
                                lastRect_.left());
        }
        disposal_ = ApngDisposal::Keep;
        saved_ = QImage();
    }

    void draw(const ApngFrame& frame, const std::vector<QRgb>& pixels) {
        const QRect& rect = frame.rect;
        for (int y = 0; y < rect.height(); ++y) {
            const QRgb* from = pixels.data() + size_t(y) * size_t(rect.width());
            QRgb* to = reinterpret_cast<QRgb*>(canvas_.scanLine(rect.top() + y)) + rect.left();
            for (int x = 0; x < rect.width(); ++x)
                to[x] = frame.blend ? over(from[x], to[x]) : from[x];
        }
    }

    ApngChunks chunks_;
    QImage canvas_;
    QImage saved_;  // the canvas under the last frame, when it is to be put back
    QByteArray icc_;
    QRect lastRect_;
    ApngDisposal disposal_ = ApngDisposal::Keep;
    int delayMs_ = 100;
    int frames_ = 0;
};

}  // namespace

std::unique_ptr<AnimationDecoder> apngAnimation(QIODevice& device) {
    return std::make_unique<ApngAnimation>(device);
}

}  // namespace quorvane::pictures
