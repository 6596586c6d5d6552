// AVIF image sequences and animated JPEG XL, encoded here with libavif's and libjxl's encoders
// (lossless, so the colours come back exact): the frames in order, a JPEG XL frame that covers
// part of the canvas coalesced onto it, the durations, the loop count, and a still picture of
// each format refused.
#include <avif/avif.h>
#include <gtest/gtest.h>
#include <jxl/encode.h>

#include <QBuffer>
#include <QImage>
#include <QList>
#include <vector>

#include "pictures/animation/animation_open.h"
#include "pictures/core/animation_decoder.h"
#include "pictures/formats/avif/avif_animation.h"
#include "pictures/formats/jxl/jxl_animation.h"
#include "support/avif_frames.h"

namespace quorvane::pictures {
namespace {

// Both sides of every canvas here. Being even, it lets a crop at kSide / 2 = 4 split the canvas
// into two equal halves.
constexpr int kSide = 8;

// One solid-coloured frame, the input of both encoders below. avifSequence ignores cropX, so its
// images always fill the canvas.
struct Frame {
    QRgb colour;
    int durationMs;
    int cropX = 0;  // JPEG XL: the frame covers the canvas from this column on
};

QByteArray avifSequence(const QList<Frame>& frames) {
    QList<QImage> images;
    testing::AvifOptions options;
    for (const Frame& frame : frames) {
        QImage image(kSide, kSide, QImage::Format_ARGB32);
        image.fill(frame.colour);
        images.append(image);
        options.durationsMs.append(frame.durationMs);
    }
    return testing::avifFrames(images, options);
}

QByteArray jxlAnimationBytes(const QList<Frame>& frames, int plays, bool animated = true) {
    JxlEncoder* encoder = JxlEncoderCreate(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = info.ysize = kSide;
    info.bits_per_sample = 8;
    info.num_extra_channels = 1;
    info.alpha_bits = 8;
    info.uses_original_profile = JXL_TRUE;
    info.have_animation = animated;
    info.animation.tps_numerator = 1000;
    info.animation.tps_denominator = 1;
    info.animation.num_loops = uint32_t(plays);
    EXPECT_EQ(JxlEncoderSetBasicInfo(encoder, &info), JXL_ENC_SUCCESS);
    JxlColorEncoding srgb;
    JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
    JxlEncoderSetColorEncoding(encoder, &srgb);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    for (const Frame& frame : frames) {
        JxlFrameHeader header;
        JxlEncoderInitFrameHeader(&header);
        header.duration = uint32_t(frame.durationMs);
        // Every frame is kept for the next to be laid over.
        header.layer_info.save_as_reference = 1;
        header.layer_info.blend_info.source = 1;
        const int width = kSide - frame.cropX;
        if (frame.cropX > 0) {
            header.layer_info.have_crop = JXL_TRUE;
            header.layer_info.crop_x0 = frame.cropX;
            header.layer_info.xsize = uint32_t(width);
            header.layer_info.ysize = kSide;
        }
        EXPECT_EQ(JxlEncoderSetFrameHeader(settings, &header), JXL_ENC_SUCCESS);
        std::vector<uint8_t> rgba;
        for (int i = 0; i < width * kSide; ++i)
            for (const int channel : {qRed(frame.colour), qGreen(frame.colour), qBlue(frame.colour),
                                      qAlpha(frame.colour)})
                rgba.push_back(uint8_t(channel));
        EXPECT_EQ(JxlEncoderAddImageFrame(settings, &format, rgba.data(), rgba.size()),
                  JXL_ENC_SUCCESS);
    }
    JxlEncoderCloseInput(encoder);
    std::vector<uint8_t> out(1 << 16);
    uint8_t* next = out.data();
    size_t room = out.size();
    EXPECT_EQ(JxlEncoderProcessOutput(encoder, &next, &room), JXL_ENC_SUCCESS);
    JxlEncoderDestroy(encoder);
    return QByteArray(reinterpret_cast<const char*>(out.data()), next - out.data());
}

// Each frame's colours at the canvas's left and right edge, and its delay.
struct Shown {
    QRgb left, right;
    int delayMs;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> play(AnimationDecoder& animation) {
    std::vector<Shown> shown;
    while (animation.next()) {
        const QImage& canvas = animation.canvas();
        EXPECT_EQ(canvas.size(), QSize(kSide, kSide));
        shown.push_back(
            {canvas.pixel(0, 0), canvas.pixel(kSide - 1, kSide - 1), animation.delayMs()});
    }
    return shown;
}

const QRgb kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

TEST(AvifAnimation, PlaysTheSequencesImagesWithTheirDurations) {
    QBuffer buffer;
    buffer.setData(avifSequence({{kRed, 300}, {kBlue, 600}, {kWhite, 900}}));
    buffer.open(QIODevice::ReadOnly);
    const auto animation = avifAnimation(buffer);
    EXPECT_EQ(play(*animation),
              (std::vector<Shown>{{kRed, kRed, 300}, {kBlue, kBlue, 600}, {kWhite, kWhite, 900}}));
    EXPECT_EQ(animation->plays(), 0);
}

// Writers may put a general brand first and name avis among the compatible ones; the still
// picture's loader reads such a file as AVIF, so the animation must too.
TEST(AvifAnimation, PlaysASequenceWhoseMajorBrandIsNotAvis) {
    QByteArray bytes = avifSequence({{kRed, 300}, {kBlue, 600}});
    ASSERT_EQ(bytes.mid(4, 8), QByteArray("ftypavis"));
    ASSERT_TRUE(bytes.mid(16, 32).contains("avis"));
    bytes.replace(8, 4, "mif1");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const auto animation = openAnimation(buffer);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(play(*animation), (std::vector<Shown>{{kRed, kRed, 300}, {kBlue, kBlue, 600}}));
}

TEST(JxlAnimation, PlaysTheFramesCoalescedWithTheirDurationsAndLoops) {
    for (const int plays : {0, 2}) {
        QBuffer buffer;
        buffer.setData(
            jxlAnimationBytes({{kRed, 300}, {kBlue, 600, kSide / 2}, {kWhite, 900}}, plays));
        buffer.open(QIODevice::ReadOnly);
        const auto animation = jxlAnimation(buffer);
        EXPECT_EQ(
            play(*animation),
            (std::vector<Shown>{{kRed, kRed, 300}, {kRed, kBlue, 600}, {kWhite, kWhite, 900}}));
        EXPECT_EQ(animation->plays(), plays);
    }
}

TEST(ModernAnimation, RefusesAStillPicture) {
    QBuffer avif, jxl;
    avif.setData(avifSequence({{kRed, 100}}));
    jxl.setData(jxlAnimationBytes({{kRed, 0}}, 0, false));
    avif.open(QIODevice::ReadOnly);
    jxl.open(QIODevice::ReadOnly);
    // The refusal is expected from the opening call itself, before any next().
    EXPECT_ANY_THROW(avifAnimation(avif));
    EXPECT_ANY_THROW(jxlAnimation(jxl));
}

}  // namespace
}  // namespace quorvane::pictures
