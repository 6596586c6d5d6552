// Which files animate, and an animation's frames leaving in batches at the shown size: within a
// budget of bytes, the last batch marked, each frame the area average of its canvas, a first
// batch cut to a few frames when they cannot all be kept, and a batch packed into one buffer and
// back.
#include "pictures/animation/animation_batch.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <QBuffer>
#include <QTemporaryDir>

#include "pictures/animation/animation_open.h"
#include "support/test_pictures.h"

namespace quorvane::pictures {
namespace {

using testing::gifBytes;
using testing::GifFrame;

QByteArray saved(const QImage& image, const char* format) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

// A TIFF of two pages, written with libtiff.
QByteArray twoPageTiff() {
    QTemporaryDir dir;
    const QString path = dir.filePath("pages.tif");
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "w");
    for (int page = 0; page < 2; ++page) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 2);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        uint8_t row[2] = {uint8_t(page * 200), 0};
        TIFFWriteScanline(tiff, row, 0, 0);
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return testing::fileBytes(path);
}

bool animates(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return openAnimation(buffer) != nullptr;
}

TEST(AnimationBatch, OnlyFilesOfMoreThanOneFrameAnimate) {
    QImage still(4, 4, QImage::Format_ARGB32);
    still.fill(Qt::red);
    EXPECT_TRUE(animates(gifBytes({4, 4}, {{{0, 0, 4, 4}, 2}, {{0, 0, 2, 2}, 3}})));
    EXPECT_FALSE(animates(gifBytes({4, 4}, {{{0, 0, 4, 4}, 2}})));
    EXPECT_FALSE(animates(saved(still, "png")));
    EXPECT_FALSE(animates(saved(still, "webp")));
    EXPECT_FALSE(animates(saved(still, "jpg")));
    EXPECT_FALSE(animates(twoPageTiff()));
    EXPECT_FALSE(animates("GIF89a"));
}

TEST(AnimationBatch, FramesLeaveAtTheShownSizeWithinTheBudget) {
    // Ten frames on a 4 x 4 screen, every other one red and blue, with a white quarter.
    QList<GifFrame> frames;
    for (int i = 0; i < 10; ++i) frames << GifFrame{{0, 0, 4, 4}, i % 2 ? 3 : 2};
    frames.last() = GifFrame{{0, 0, 2, 2}, 1};
    QBuffer buffer;
    buffer.setData(gifBytes({4, 4}, frames));
    buffer.open(QIODevice::ReadOnly);
    const auto animation = openAnimation(buffer);
    ASSERT_TRUE(animation);

    const qint64 frameBytes = 2 * 2 * 4;
    std::vector<AnimationBatch> batches;
    for (int first = 0; batches.empty() || !batches.back().endsAnimation;
         first += int(batches.back().frames.size()))
        batches.push_back(nextFrames(*animation, first, {2, 2}, 4 * frameBytes + 3));
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[1].first, 4);
    EXPECT_EQ(batches[2].frames.size(), 2u);
    EXPECT_EQ(batches[0].delaysMs, (std::vector<int>{100, 100, 100, 100}));
    const QImage& blue = batches[0].frames[1];
    EXPECT_EQ(blue.size(), QSize(2, 2));
    EXPECT_EQ(blue.pixel(1, 1), qRgb(0, 0, 255));
    // The last frame's white quarter over the red frame before it, averaged into one pixel.
    EXPECT_EQ(batches[2].frames[1].pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(batches[2].frames[1].pixel(1, 0), qRgb(255, 0, 0));

    // A budget smaller than one frame still gives one.
    QBuffer again;
    again.setData(gifBytes({4, 4}, frames));
    again.open(QIODevice::ReadOnly);
    EXPECT_EQ(nextFrames(*openAnimation(again), 0, {4, 4}, 1).frames.size(), 1u);
}

TEST(AnimationBatch, AFirstBatchForAllFramesHoldsAFewWhenTheyDoNotAllFit) {
    const qint64 frameBytes = 2 * 2 * 4, budget = 10 * frameBytes;
    const struct {
        int frames;
        std::vector<size_t> batchSizes;  // from the first frame, each with the same budget
        bool lastEnds;                   // whether the last of them ends the animation
    } cases[] = {
        {10, {10, 0}, true},   // all fit (a batch that fills its budget does not see the end)
        {11, {4, 7}, true},    // one too many: a few, then on from there within the budget
        {40, {4, 10}, false},  // only the first batch is cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        QList<GifFrame> frames;
        for (int i = 0; i < c.frames; ++i) frames << GifFrame{{0, 0, 4, 4}, i % 2 ? 3 : 2};
        QBuffer buffer;
        buffer.setData(gifBytes({4, 4}, frames));
        buffer.open(QIODevice::ReadOnly);
        const auto animation = openAnimation(buffer);
        ASSERT_TRUE(animation);
        int first = 0;
        for (size_t b = 0; b < c.batchSizes.size(); ++b) {
            const size_t size = c.batchSizes[b];
            const AnimationBatch batch = nextFrames(*animation, first, {2, 2}, budget);
            ASSERT_EQ(batch.frames.size(), size);
            EXPECT_EQ(batch.endsAnimation, c.lastEnds && b + 1 == c.batchSizes.size());
            // Counting the frames left the decoder where it was: red and blue still alternate.
            for (size_t i = 0; i < size; ++i)
                EXPECT_EQ(batch.frames[i].pixel(0, 0),
                          (first + int(i)) % 2 ? qRgb(0, 0, 255) : qRgb(255, 0, 0));
            first += int(size);
        }
    }
}

TEST(AnimationBatch, PacksIntoOneBufferAndBack) {
    AnimationBatch batch;
    batch.first = 7;
    batch.plays = 3;
    batch.endsAnimation = true;
    for (const QRgb colour : {0xFFFF0000u, 0x80000080u}) {
        QImage frame(3, 2, QImage::Format_ARGB32_Premultiplied);
        frame.fill(colour);
        batch.frames.push_back(frame);
    }
    batch.delaysMs = {20, 900};
    const QByteArray bytes = pack(batch);
    const AnimationBatch back = unpack(bytes, {3, 2});
    EXPECT_EQ(back.first, 7);
    EXPECT_EQ(back.plays, 3);
    EXPECT_TRUE(back.endsAnimation);
    EXPECT_EQ(back.delaysMs, batch.delaysMs);
    ASSERT_EQ(back.frames.size(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(back.frames[i], batch.frames[i]);

    EXPECT_TRUE(unpack(bytes.chopped(1), {3, 2}).frames.empty());
    EXPECT_TRUE(unpack(bytes, {2, 2}).frames.empty());
}

}  // namespace
}  // namespace quorvane::pictures
