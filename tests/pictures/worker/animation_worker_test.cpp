// An animation's frames through the decoding workers: batches at the shown size that go on
// where the last one ended, the same frames as decoding in this process, a damaged frame that
// ends the animation, a still picture refused, and when a worker near its limit hands over.
#include "pictures/worker/animation_worker.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "pictures/worker/sandbox.h"
#include "pictures/worker/worker_pool.h"
#include "support/test_pictures.h"
#include "support/vb_errors.h"

namespace quorvane {
namespace {

using testing::errorOf;
using testing::gifBytes;
using testing::GifFrame;

// Six frames on an 8 x 8 screen: red, blue, red, ..., each a full frame.
QByteArray sixFrames() {
    QList<GifFrame> frames;
    for (int i = 0; i < 6; ++i) frames << GifFrame{{0, 0, 8, 8}, i % 2 ? 3 : 2};
    return gifBytes({8, 8}, frames);
}

// Every frame's colour at its top left, batch after batch from `first` to the end.
QList<QRgb> colours(const QString& path, int first, qint64 budget, int* batches = nullptr) {
    QList<QRgb> shown;
    for (bool end = false; !end;) {
        const pictures::AnimationBatch batch = worker_pool::frames(path, {4, 4}, first, budget);
        for (const QImage& frame : batch.frames) {
            EXPECT_EQ(frame.size(), QSize(4, 4));
            shown << frame.pixel(0, 0);
        }
        first += int(batch.frames.size());
        end = batch.endsAnimation;
        if (batches) ++*batches;
    }
    return shown;
}

class AnimationWorkerTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { worker_pool::setInProcess(GetParam()); }
    void TearDown() override { worker_pool::setInProcess(false); }
    QTemporaryDir dir;
};

TEST_P(AnimationWorkerTest, FramesComeInBatchesThatGoOnWhereTheLastEnded) {
    const QString path = dir.filePath("six.gif");
    ASSERT_TRUE(testing::writeBytes(path, sixFrames()));
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    const QList<QRgb> all = {red, blue, red, blue, red, blue};
    int batches = 0;
    EXPECT_EQ(colours(path, 0, 4 * 4 * 4 * 4, &batches), all);
    EXPECT_EQ(batches, 2);
    // From the start again, and from a frame in the middle of a fresh session.
    EXPECT_EQ(colours(path, 0, qint64(32) << 20), all);
    EXPECT_EQ(colours(path, 3, 1), all.mid(3));
}

TEST_P(AnimationWorkerTest, ABatchShowsThePartOfTheCanvasItAsksForAndTheNextGoesOnFromIt) {
    // On a red 8 x 8 screen every other frame is blue on its left half only.
    QList<GifFrame> frames;
    for (int i = 0; i < 6; ++i) frames << GifFrame{{0, 0, i % 2 ? 4 : 8, 8}, i % 2 ? 3 : 2};
    const QString path = dir.filePath("halves.gif");
    ASSERT_TRUE(testing::writeBytes(path, gifBytes({8, 8}, frames)));
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    const QRect left(0, 0, 4, 8), right(4, 0, 4, 8);
    struct Step {
        QRect region;
        QSize out, size;
        QList<QRgb> colours;
    };
    // Each batch two frames on from the last, for another part or size.
    const Step steps[] = {{left, {2, 4}, {2, 4}, {red, blue}},
                          {right, {4, 8}, {4, 8}, {red, red}},
                          {left, {16, 16}, {4, 8}, {red, blue}}};
    int first = 0;
    for (const Step& step : steps) {
        const pictures::AnimationBatch batch = worker_pool::frames(
            path, step.out, first, 2 * step.size.width() * step.size.height() * 4, step.region);
        ASSERT_EQ(batch.first, first);
        QList<QRgb> shown;
        for (const QImage& frame : batch.frames) {
            EXPECT_EQ(frame.size(), step.size) << first;
            shown << (frame.pixel(frame.width() - 1, frame.height() - 1) | 0xFF000000);
        }
        EXPECT_EQ(shown, step.colours) << first;
        first += int(batch.frames.size());
    }
}

TEST_P(AnimationWorkerTest, ADamagedFrameEndsTheAnimationAndAStillPictureIsRefused) {
    const QString damaged = dir.filePath("damaged.gif");
    const QByteArray whole = sixFrames();
    const QByteArray two = gifBytes({8, 8}, {{{0, 0, 8, 8}, 2}, {{0, 0, 8, 8}, 3}});
    // The third frame's descriptor and code size, then no data.
    ASSERT_TRUE(testing::writeBytes(damaged, whole.left(two.size() - 1 + 19)));
    EXPECT_EQ(colours(damaged, 0, qint64(32) << 20).size(), 2);

    const QString still = dir.filePath("still.gif");
    ASSERT_TRUE(testing::writeBytes(still, gifBytes({8, 8}, {{{0, 0, 8, 8}, 2}})));
    EXPECT_EQ(errorOf([&] { worker_pool::frames(still, {4, 4}, 0, 1); }), 481);
    EXPECT_EQ(errorOf([&] { worker_pool::frames(damaged, {4, 4}, 0, 1); }), 0);
    const pictures::AnimationBatch beyond = worker_pool::frames(damaged, {4, 4}, 2, 1);
    EXPECT_TRUE(beyond.frames.empty());
    EXPECT_TRUE(beyond.endsAnimation);
}

// A worker near its processor time limit hands over to a fresh one; one in the middle of an
// animation waits for the end of a loop, since a fresh worker would compose every frame up to
// the one asked for: its reply tells where the batch ends.
TEST(AnimationWorkerHandover, WaitsForTheEndOfALoopUpToThreeQuartersOfTheLimit) {
    const QTemporaryDir dir;
    const QString path = dir.filePath("six.gif");
    ASSERT_TRUE(testing::writeBytes(path, sixFrames()));
    const auto midAnimation = [&](int first) {
        worker_protocol::Request request;
        request.op = worker_protocol::Op::Frames;
        request.outWidth = request.outHeight = 4;
        request.firstFrame = first;
        request.budgetBytes = 4 * 4 * 4 * 2;  // two frames a batch
        int pixels = -1;
        const worker_protocol::Reply reply = animation_worker::answer(
            request, open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC), pixels);
        EXPECT_EQ(reply.error, 0);
        if (pixels >= 0) close(pixels);
        return reply.midAnimation != 0;
    };
    EXPECT_TRUE(midAnimation(0));
    EXPECT_TRUE(midAnimation(4));
    EXPECT_FALSE(midAnimation(6));  // the batch that finds the last frame was the last

    const double limit = sandbox::kCpuSeconds;
    const struct {
        double cpu;
        bool midAnimation, retires;
    } cases[] = {
        {0.49 * limit, false, false}, {0.51 * limit, false, true}, {0.51 * limit, true, false},
        {0.74 * limit, true, false},  {0.76 * limit, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sandbox::retires(c.cpu, c.midAnimation), c.retires)
            << c.cpu << (c.midAnimation ? " in the middle of an animation" : "");
}

INSTANTIATE_TEST_SUITE_P(InWorkersAndInProcess, AnimationWorkerTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InProcess" : "InWorkers"; });

}  // namespace
}  // namespace quorvane
