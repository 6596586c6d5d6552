// The screen's profile is read from the X11 root window only: offscreen (as on Wayland) there is
// none, and the image controls paint their pixels exactly as given, whatever conversion the
// program has handed in.
#include "platform/monitor_profile.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "platform/controls.h"

namespace quorvane {
namespace {

int conversions = 0;
QImage paintedBlue(QImage image, const QByteArray&) {
    ++conversions;
    image.fill(Qt::blue);
    return image;
}

TEST(MonitorProfile, OffscreenThereIsNoProfileAndNothingIsConverted) {
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("offscreen"));
    EXPECT_TRUE(monitor_profile::readFromScreen().isEmpty());
    EXPECT_TRUE(monitor_profile::current().isEmpty());
    EXPECT_EQ(monitor_profile::generation(), 0);

    conversions = 0;
    monitor_profile::setConversion(paintedBlue);
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QImage shown = monitor_profile::forScreen(red);
    ImageControl control(nullptr);
    control.setPicture(Picture{QStringLiteral("rot.png"), red.size(), red});
    const QImage painted = control.screenPixels();
    monitor_profile::setConversion(nullptr);

    EXPECT_EQ(conversions, 0);
    EXPECT_EQ(shown.cacheKey(), red.cacheKey()) << "the same pixels, not a copy";
    EXPECT_EQ(painted.cacheKey(), red.cacheKey());
}

}  // namespace
}  // namespace quorvane
