/*
 * Runs the program's start from the splash to the main window and checks what is visible when.
 * Main returns only after its wait, so the tests act from inside it: runMain hooks a callback into
 * the event pump, which notes the state of the windows in a Timeline and then lets a "person"
 * press keys or click. Times come from the fake clock, except in the last test, which puts in the
 * real clock and shifts the wall clock under it.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTest>
#include <chrono>
#include <utility>

#include "app/frm_splash.h"
#include "app/module1.h"
#include "support/fake_platform.h"
#include "viewer/form1.h"
#include "wall_clock.h"

namespace quorvane {
namespace {

using testing::TestApp;

// What a person sees at each moment of the wait, on the fake clock.
struct Timeline {
    // -1 means not seen yet. 0 would not do, because the fake clock starts at about 0.
    double mainLoadedAt = -1;  // first moment the main window was loaded
    double splashGoneAt = -1;
    bool mainVisibleDuringWait = false;
};

Timeline runMain(TestApp& app, std::function<void(double now)> person = {}) {
    Timeline timeline;
    app.events->onPump = [&] {
        const double now = app.clock->now;
        auto& windows = app.ctx->windows;
        // The test for a negative value keeps the first moment; later pumps do not overwrite it.
        if (timeline.mainLoadedAt < 0 && windows.isLoaded("Form1")) timeline.mainLoadedAt = now;
        if (timeline.splashGoneAt < 0 && !windows.isLoaded("frmSplash"))
            timeline.splashGoneAt = now;
        if (auto* main = windows.ifLoaded<Form1>(); main && main->isVisible())
            timeline.mainVisibleDuringWait = true;
        // The person acts after the windows were noted, so a splash removed now is recorded at the
        // next pump. A key at 0.3 s therefore shows up at about 0.35 s.
        if (person) person(now);
    };
    Main(*app.ctx);
    // The callback refers to locals of this function and must not outlive it.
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
    // Fails if the callback never ran or stopped at the null check, as the expectations inside it
    // would then have been skipped silently.
    EXPECT_TRUE(checked);
}

TEST(Main, TheMainWindowIsShownOneAndAHalfSecondsAfterItLoaded) {
    TestApp app;
    const double start = app.clock->now;
    Timeline timeline = runMain(app);
    EXPECT_FALSE(timeline.mainVisibleDuringWait);
    // The margin allows for a wait that ends with the first pump after 1.5 s and not exactly on
    // it.
    EXPECT_NEAR(app.clock->now - start, 1.5, 0.06);
    EXPECT_FALSE(app.ctx->windows.isLoaded("frmSplash"));
    EXPECT_TRUE(app.ctx->windows.get<Form1>().isVisible());
}

TEST(Main, AKeyRemovesTheSplashAtOnceWithoutShorteningTheWait) {
    TestApp app;
    Timeline timeline = runMain(app, [&](double now) {
        // Once the key has worked, ifLoaded gives null, so the later pumps must not send another.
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
    QStringList removedBy;  // what removed the splash before the wait was over
    double frameClickedAt = -1;
    const Timeline timeline = runMain(app, [&](double now) {
        auto* splash = app.ctx->windows.ifLoaded<frmSplash>();
        if (!splash || frameClickedAt >= 0 || now < 0.2) return;
        const QList<QWidget*> notTheFrame = {splash->lblProductName, splash->lblVersion,
                                             splash->lblCopyright, splash->lblCompany,
                                             splash->imgLogo};
        for (QWidget* control : notTheFrame) {
            QTest::mouseClick(control, Qt::LeftButton);
            // Asked after each click, so that the control at fault is named and no further click
            // goes to a window already removed.
            if (!app.ctx->windows.isLoaded("frmSplash")) {
                removedBy << control->objectName();
                return;
            }
        }
        // A point of the frame itself, clear of every label and the picture.
        const QPoint free(splash->Frame1->width() - 10, 10);
        // Makes sure the click lands on the frame itself; a label at this point would make the
        // test meaningless.
        ASSERT_EQ(splash->Frame1->childAt(free), nullptr);
        QTest::mouseClick(splash->Frame1, Qt::LeftButton, {}, free);
        frameClickedAt = now;
    });
    EXPECT_EQ(removedBy, QStringList());
    ASSERT_GE(frameClickedAt, 0);
    // Gone with the click, not with the end of the wait at 1.5 s.
    EXPECT_NEAR(timeline.splashGoneAt, frameClickedAt, 0.06);
}

TEST(Main, TheWaitRunsOnTheRealMonotonicClockWhateverTheWallClockDoes) {
    using std::chrono::steady_clock;
    // The offset that moves the wall clock to 23:59:59.7. At 20:00:00, midnight is 14,400,000 ms
    // away, so the offset is 14,399,700 ms.
    const qint64 beforeMidnightMs = [] {
        const QDateTime now = QDateTime::currentDateTime();
        return now.msecsTo(QDateTime(now.date().addDays(1), QTime(0, 0))) - 300;
    }();
    constexpr qint64 kHourMs = 3600 * 1000;
    const struct {
        const char* what;
        qint64 jumpMs;  // the wall clock's jump 0.5 s into the wait
    } cases[] = {
        {"running past midnight", 0},
        {"set back an hour after midnight", -kHourMs},
        {"set forward an hour after midnight", kHourMs},
    };
    for (const auto& c : cases) {
        TestApp app;
        // The program's own clock in place of the test's.
        std::unique_ptr<Clock> testClock =
            std::exchange(app.platform->clock, std::move(Platform::real({})->clock));
        testing::setWallClockOffsetMs(beforeMidnightMs);  // 0.3 s before midnight
        const steady_clock::time_point start = steady_clock::now();
        // Measured on the steady clock, which the shifted wall clock does not affect.
        auto since = [&] {
            return std::chrono::duration<double>(steady_clock::now() - start).count();
        };
        // A type of its own, so the catch below takes only this cut-off and no other exception.
        struct StillWaiting {};
        bool jumped = false;
        try {
            runMain(app, [&](double) {
                // At 0.5 s the shifted wall clock stands 0.2 s past midnight. The jump then takes
                // it to about 23:00 of the day before or to about 01:00.
                if (!jumped && since() >= 0.5) {
                    testing::setWallClockOffsetMs(beforeMidnightMs + c.jumpMs);
                    jumped = true;
                }
                // A wait on the wall clock could last an hour or a day: it is cut off here.
                if (since() >= 5) throw StillWaiting{};
            });
        } catch (const StillWaiting&) {
            ADD_FAILURE() << c.what << ": still waiting after 5 s";
        }
        const double waited = since();
        // The offset applies beyond this app, so it is taken back before the next case or test.
        testing::setWallClockOffsetMs(0);
        app.platform->clock = std::move(testClock);
        EXPECT_TRUE(jumped) << c.what;
        EXPECT_GE(waited, 1.5) << c.what;
        // The upper bound is wide because real time passes here and a busy machine may be slow; it
        // still lies below the cut-off at 5 s.
        EXPECT_LT(waited, 4.0) << c.what;
        EXPECT_TRUE(app.ctx->windows.get<Form1>().isVisible()) << c.what;
    }
}

}  // namespace
}  // namespace quorvane
