// On a screen of scale factor 2 the main window keeps its places in twips, and a fitted picture
// is decoded for the device pixels it covers, so it is as sharp as the screen allows.
// The scale factor is fixed when the application starts, so the test runs itself again in a
// child process with QT_SCALE_FACTOR=2.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "platform/twips.h"
#include "support/fake_platform.h"
#include "viewer/form1.h"

namespace quorvane {
namespace {

// Grey noise in blocks of 2 x 2 pixels: detail that survives a decode at device size and is
// lost by a decode at logical size.
QImage noisePicture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); y += 2)
        for (int x = 0; x < size.width(); x += 2) {
            const int grey = int(random.bounded(256));
            const QRgb colour = qRgb(grey, grey, grey);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) image.setPixel(x + dx, y + dy, colour);
        }
    return image;
}

double meanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qGray(x.pixel(col, row)) - qGray(y.pixel(col, row)));
    return sum / (double(x.width()) * x.height());
}

void checkAtScaleFactor2() {
    ASSERT_DOUBLE_EQ(qGuiApp->devicePixelRatio(), 2.0);
    QTemporaryDir dir;
    const QString path = dir.filePath("noise 1280x960.png");
    ASSERT_TRUE(noisePicture({1280, 960}).save(path));

    testing::TestApp app(path);
    Form1& form = app.ctx->windows.get<Form1>();
    ASSERT_EQ(app.beeper->count, 0);

    // Places stay in twips; Qt doubles them on the screen.
    EXPECT_EQ(form.Command2->geometry(), twipsRect(3960, 120, 1935, 375));
    EXPECT_EQ(form.Image1->pos(), twipsRect(600, 720, 0, 0).topLeft());
    const QSize logical = form.Image1->size();
    EXPECT_NEAR(heightTwips(form.Image1), 3495, 15);

    // Decoded for the device pixels, not for the logical ones, and not at full size.
    const QSize decoded = form.Image1->picture().pixels.size();
    EXPECT_GE(decoded.width(), 2 * logical.width());
    EXPECT_GE(decoded.height(), 2 * logical.height());
    EXPECT_LT(decoded.width(), 1280);

    // What is painted matches the file decoded straight at device size, and is much closer to
    // it than a decode at logical size scaled up would be.
    const QPixmap shown = form.Image1->grab();
    ASSERT_EQ(shown.size(), 2 * logical);
    QImageReader sharpReader(path);
    sharpReader.setScaledSize(2 * logical);
    const QImage sharp = sharpReader.read();
    QImageReader blurredReader(path);
    blurredReader.setScaledSize(logical);
    const QImage blurred =
        blurredReader.read().scaled(2 * logical, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double shownError = meanDifference(shown.toImage(), sharp);
    const double blurredError = meanDifference(blurred, sharp);
    EXPECT_LT(shownError, 4.0);
    EXPECT_LT(shownError * 4, blurredError) << shownError << " vs " << blurredError;
}

TEST(FitPictureHiDpi, DecodesForDevicePixelsAndKeepsTwipPlacesAtScaleFactor2) {
    if (qEnvironmentVariableIsSet("QUORVANE_HIDPI_CHILD")) return checkAtScaleFactor2();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORVANE_HIDPI_CHILD", "1");
    env.insert("QT_SCALE_FACTOR", "2");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test"));
}

}  // namespace
}  // namespace quorvane
