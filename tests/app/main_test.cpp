#include <gtest/gtest.h>

#include <QTest>

#include "app/frm_splash.h"
#include "app/module1.h"
#include "support/fake_platform.h"
#include "viewer/form1.h"

namespace quorvane {
namespace {

using testing::TestApp;

// What a person sees at each moment of the wait, on the fake clock.
struct Timeline {
    double mainLoadedAt = -1;  // first moment the main window was loaded
    double splashGoneAt = -1;
    bool mainVisibleDuringWait = false;
};

Timeline runMain(TestApp& app, std::function<void(double now)> person = {}) {
    Timeline timeline;
    app.events->onPump = [&] {
        const double now = app.clock->now;
        auto& windows = app.ctx->windows;
        if (timeline.mainLoadedAt < 0 && windows.isLoaded("Form1")) timeline.mainLoadedAt = now;
        if (timeline.splashGoneAt < 0 && !windows.isLoaded("frmSplash"))
            timeline.splashGoneAt = now;
        if (auto* main = windows.ifLoaded<Form1>(); main && main->isVisible())
            timeline.mainVisibleDuringWait = true;
        if (person) person(now);
    };
    Main(*app.ctx);
    app.events->onPump = nullptr;
    return timeline;
}

TEST(Main, TheSplashShowsTitleAndVersionWhileTheMainWindowLoadsBehindIt) {
    TestApp app;
    bool checked = false;
    runMain(app, [&](double) {
        if (checked) return;
        auto* splash = app.ctx->windows.ifLoaded<frmSplash>();
        ASSERT_NE(splash, nullptr);
        EXPECT_TRUE(splash->isVisible());
        EXPECT_EQ(splash->lblProductName->text(), "Quorvane");
        EXPECT_EQ(splash->lblVersion->text(), "Version 1.1.0");
        EXPECT_FALSE(splash->imgLogo->picture().pixels.isNull());
        checked = true;
    });
    EXPECT_TRUE(checked);
}

TEST(Main, TheMainWindowIsShownOneAndAHalfSecondsAfterItLoaded) {
    TestApp app;
    const double start = app.clock->now;
    Timeline timeline = runMain(app);
    EXPECT_FALSE(timeline.mainVisibleDuringWait);
    EXPECT_NEAR(app.clock->now - start, 1.5, 0.06);
    EXPECT_FALSE(app.ctx->windows.isLoaded("frmSplash"));
    EXPECT_TRUE(app.ctx->windows.get<Form1>().isVisible());
}

TEST(Main, AKeyRemovesTheSplashAtOnceWithoutShorteningTheWait) {
    TestApp app;
    Timeline timeline = runMain(app, [&](double now) {
        if (now >= 0.3 && app.ctx->windows.isLoaded("frmSplash"))
            QTest::keyClick(app.ctx->windows.ifLoaded<frmSplash>(), Qt::Key_A);
    });
    EXPECT_NEAR(timeline.splashGoneAt, 0.35, 0.06);
    EXPECT_FALSE(timeline.mainVisibleDuringWait);
    EXPECT_NEAR(app.clock->now, 1.5, 0.06);
    EXPECT_TRUE(app.ctx->windows.get<Form1>().isVisible());
}

TEST(Main, AClickOnTheFrameRemovesTheSplashButNotAClickOnALabelOrThePicture) {
    TestApp app;
    QStringList stillUp;
    runMain(app, [&](double now) {
        auto* splash = app.ctx->windows.ifLoaded<frmSplash>();
        if (!splash) return;
        if (now < 0.2) {
            QTest::mouseClick(splash->lblVersion, Qt::LeftButton);
            QTest::mouseClick(splash->imgLogo, Qt::LeftButton);
            QTest::mouseClick(splash->lblProductName, Qt::LeftButton);
            stillUp << "after label clicks";
        } else if (now < 0.4) {
            QTest::mouseClick(splash->Frame1, Qt::LeftButton, {}, QPoint(470, 10));
        }
    });
    EXPECT_FALSE(stillUp.isEmpty());
    EXPECT_FALSE(app.ctx->windows.isLoaded("frmSplash"));
}

TEST(Main, TheWaitRunsOnAMonotonicClockFromAnyStartingPoint) {
    // A start just before midnight is a start at any other moment for a monotonic clock.
    TestApp app;
    app.clock->now = 86399.9;
    runMain(app);
    EXPECT_NEAR(app.clock->now - 86399.9, 1.5, 0.06);
}

}  // namespace
}  // namespace quorvane
