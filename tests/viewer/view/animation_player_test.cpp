// The animation player in the main window with the real decoding workers: once the first frames
// come, the worker's first frame takes the place of the still picture, which for a GIF draws
// only the first of the images its first frame is built of.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include "support/fake_platform.h"
#include "support/test_pictures.h"
#include "viewer/form1.h"

namespace quorvane {
namespace {

TEST(AnimationPlayer, AGifsFirstFrameBuiltOfTwoImagesShowsBoth) {
    QTemporaryDir dir;
    // Blue all over, then red on the left half: gifBytes gives each image a graphic control of
    // 1/10 s; the first one's is taken out, so that both images make one frame.
    const QByteArray twoImages = testing::gifBytes({8, 8}, {{{0, 0, 8, 8}, 3}, {{0, 0, 4, 8}, 2}});
    const QByteArray control("\x21\xF9\x04\x04\x0A\0\0\0", 8);
    QByteArray gif = twoImages;
    ASSERT_EQ(gif.count(control), 2);
    gif.remove(gif.indexOf(control), control.size());
    const QString path = dir.filePath("zwei.gif");
    ASSERT_TRUE(testing::writeBytes(path, gif));

    testing::TestApp app('"' + path + '"');
    Form1& form = app.ctx->windows.get<Form1>();
    app.ctx->windows.Show(Form1::kName);
    const auto leftColour = [&] {
        const QImage& pixels = form.Image1->picture().pixels;
        return pixels.isNull() ? QRgb(0) : pixels.pixel(0, pixels.height() / 2) | 0xFF000000;
    };
    EXPECT_EQ(leftColour(), qRgb(0, 0, 255)) << "the still picture: the first image";
    QDeadlineTimer deadline(10000);
    while (leftColour() != qRgb(255, 0, 0) && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(leftColour(), qRgb(255, 0, 0)) << "the first frame: both images";
    EXPECT_EQ(app.beeper->count, 0);
}

}  // namespace
}  // namespace quorvane
