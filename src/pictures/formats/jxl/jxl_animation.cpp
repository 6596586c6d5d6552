// An animated JPEG XL through libjxl, which coalesces the frames: each one it hands out is the
// whole canvas, blended and disposed of by the file's rules. Its pixels are premultiplied onto
// the canvas, in the colours the still picture of the file is decoded in.

#include "pictures/formats/jxl/jxl_animation.h"

#include <jxl/decode.h>

#include <memory>
#include <vector>

#include "pictures/core/backend.h"
#include "pictures/core/limits.h"
#include "pictures/formats/jxl/jxl_colour.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

// Raised from the constructor alone; once playback has begun, next() reports failure by returning
// false instead.
[[noreturn]] void notAnAnimation() { raise(err::kInvalidPicture, "Invalid JPEG XL animation"); }

struct DecoderDeleter {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};

// Four interleaved bytes a pixel, with no padding at the row ends (alignment 0);
// premultiplyOntoCanvas() walks the buffer on that assumption.
constexpr JxlPixelFormat kRgba{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};

class JxlAnimation final : public AnimationDecoder {
public:
    // Reads the whole file, then takes libjxl through the basic info and the colour encoding, in
    // that order. It stops before the first frame, so canvas() has its size but no pixels until
    // next() returns true.
    explicit JxlAnimation(QIODevice& device)
        : bytes_(device.readAll()), decoder_(JxlDecoderCreate(nullptr)) {
        JxlDecoder* decoder = decoder_.get();
        JxlBasicInfo info{};
        if (!decoder ||
            JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                                   JXL_DEC_FRAME | JXL_DEC_FULL_IMAGE) !=
                JXL_DEC_SUCCESS ||
            JxlDecoderSetInput(decoder, reinterpret_cast<const uint8_t*>(bytes_.constData()),
                               size_t(bytes_.size())) != JXL_DEC_SUCCESS)
            notAnAnimation();
        // All the input is already set. Closing it tells libjxl that no more will come, and next()
        // then treats a file cut short as the end.
        JxlDecoderCloseInput(decoder);
        // rgba_ and canvas_ each take four bytes a pixel, so each may use half of the decoding
        // limit.
        if (JxlDecoderProcessInput(decoder) != JXL_DEC_BASIC_INFO ||
            JxlDecoderGetBasicInfo(decoder, &info) != JXL_DEC_SUCCESS || !info.have_animation ||
            info.animation.tps_numerator == 0 || info.xsize == 0 || info.ysize == 0 ||
            qint64(info.xsize) * info.ysize * 4 > limits::kMaxDecodedBytes / 2)
            notAnAnimation();
        if (JxlDecoderProcessInput(decoder) != JXL_DEC_COLOR_ENCODING) notAnAnimation();
        // This call may also set the colours libjxl decodes into, so it has to come before any
        // frame is decoded.
        icc_ = jxlDataProfile(decoder, info);
        premultiplied_ = info.alpha_premultiplied != 0;
        // libjxl turns the frames upright; the canvas has their upright size.
        const bool turned = info.orientation >= JXL_ORIENT_TRANSPOSE;
        // A stored 400 by 300 picture with JXL_ORIENT_ROTATE_90_CW gets a 300 by 400 canvas.
        canvas_ =
            QImage(int(turned ? info.ysize : info.xsize), int(turned ? info.xsize : info.ysize),
                   QImage::Format_ARGB32_Premultiplied);
        rgba_.resize(size_t(canvas_.width()) * size_t(canvas_.height()) * 4);
        // Clamped because a larger count would turn negative as an int; zero passes through
        // unchanged.
        plays_ = int(std::min<uint32_t>(info.animation.num_loops, 0x7FFFFFFF));
        ticksPerSecond_ = double(info.animation.tps_numerator) / info.animation.tps_denominator;
    }

    int plays() const override { return plays_; }
    const QImage& canvas() const override { return canvas_; }
    int delayMs() const override { return delayMs_; }
    QByteArray iccProfile() const override { return icc_; }

    // Runs libjxl until one frame is complete: its header gives the delay, then the buffer is
    // asked for, then the full image arrives. The end and an error both return false, with the
    // last complete frame still on the canvas.
    bool next() override {
        if (frames_ >= animation::kMaxFrames) return false;
        JxlDecoder* decoder = decoder_.get();
        for (;;) {
            switch (JxlDecoderProcessInput(decoder)) {
                case JXL_DEC_FRAME: {
                    JxlFrameHeader header{};
                    if (JxlDecoderGetFrameHeader(decoder, &header) != JXL_DEC_SUCCESS) return false;
                    // A duration of 3 ticks at 30 ticks a second is 100 ms before rounding.
                    delayMs_ =
                        animation::roundedDelayMs(header.duration * 1000.0 / ticksPerSecond_);
                    break;
                }
                // The same buffer serves each frame, as its pixels are copied to the canvas before
                // libjxl goes on.
                case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
                    if (JxlDecoderSetImageOutBuffer(decoder, &kRgba, rgba_.data(), rgba_.size()) !=
                        JXL_DEC_SUCCESS)
                        return false;
                    break;
                case JXL_DEC_FULL_IMAGE:
                    premultiplyOntoCanvas();
                    ++frames_;
                    return true;
                default:  // the end, an error, or a file cut short
                    return false;
            }
        }
    }

private:
    // Overwrites each canvas pixel, so nothing of the previous frame needs clearing. scanLine()
    // detaches a shared QImage, so a copy of canvas() taken earlier keeps its frame.
    void premultiplyOntoCanvas() {
        const std::uint8_t* p = rgba_.data();
        for (int y = 0; y < canvas_.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(canvas_.scanLine(y));
            for (int x = 0; x < canvas_.width(); ++x, p += 4)
                row[x] = premultipliedPixel(p[0], p[1], p[2], p[3], premultiplied_);
        }
    }

    // Declared before decoder_ and so destroyed after it: the decoder never outlives its input.
    QByteArray bytes_;  // libjxl reads the file from here
    std::unique_ptr<JxlDecoder, DecoderDeleter> decoder_;
    std::vector<std::uint8_t> rgba_;
    QImage canvas_;
    QByteArray icc_;
    bool premultiplied_ = false;  // the file stores its colours premultiplied
    int plays_ = 0;
    double ticksPerSecond_ = 1000;
    int delayMs_ = 100;
    int frames_ = 0;
};

}  // namespace

std::unique_ptr<AnimationDecoder> jxlAnimation(QIODevice& device) {
    return std::make_unique<JxlAnimation>(device);
}

}  // namespace quorvane::pictures
