// Running the slideshow: Start, stop, the slider's click and the steps of Timer1, driven by
// calling the step handler directly, except where the real timer's steps are the point.
#include <stdio.h>

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include "platform/file_names.h"
#include "slideshow_fixture.h"
#include "viewer/view/picture_cache.h"

namespace quorvane {
namespace {

using testing::SlideshowTest;

class RunningSlideshow : public SlideshowTest {
protected:
    void SetUp() override {
        SlideshowTest::SetUp();
        a = picture("a.jpg", {64, 48}, Qt::red);
        b = picture("b.jpg", {48, 64}, Qt::green);
        c = picture("c.jpg", {80, 40}, Qt::blue);
    }

    // One step; returns the caption of the full view it left open ("-" for none).
    QString step() {
        form4().Timer1_Timer();
        return form3() ? form3()->Caption() : QStringLiteral("-");
    }

    // Records what is on screen while the end message is open.
    struct AtMessage {
        bool fullViewOpen = false;
        QString caption;
        qint32 progress = -1;
        bool timerOn = true;
    } atMessage;
    void watchEndMessage() {
        app.boxes->onShow = [this] {
            atMessage.fullViewOpen = form3() && form3()->isVisible();
            atMessage.caption = form3() ? form3()->Caption() : QString();
            atMessage.progress = form4().ProgressBar1->Value();
            atMessage.timerOn = form4().Timer1->Enabled();
        };
    }
    void expectEndMessageOnce() {
        ASSERT_EQ(app.boxes->shown.size(), 1);
        EXPECT_EQ(app.boxes->shown[0].text, "Diashow beendet");
        EXPECT_EQ(app.boxes->shown[0].icon, MsgIcon::Information);
        EXPECT_EQ(app.boxes->shown[0].title, "Ende");
    }

    QString a, b, c;
};

TEST_F(RunningSlideshow, StartPreparesTheStepsWithoutShowingAnything) {
    setEntries({a, b, c});
    form4().Slider1->setValue(3000);
    form4().ProgressBar1->setValue(1);
    app.ctx->SlideIndex = 2;
    form4().Command2_Click();
    EXPECT_EQ(form4().ProgressBar1->Max(), 3);
    EXPECT_EQ(form4().ProgressBar1->Value(), 1);
    EXPECT_EQ(form4().Timer1->Interval(), 3000);
    EXPECT_TRUE(form4().Timer1->Enabled());
    EXPECT_EQ(app.ctx->SlideIndex, 0);
    EXPECT_EQ(form3(), nullptr);
}

TEST_F(RunningSlideshow, StepsShowEachEntryAndTheEndClosesTheViewAndResetsProgress) {
    setEntries({a, b, c});
    watchEndMessage();
    form4().Command2_Click();

    EXPECT_EQ(step(), a);
    EXPECT_EQ(form1().Tag, a);
    EXPECT_EQ(form3()->Image1->picture().path, a);
    EXPECT_EQ(form4().ProgressBar1->Value(), 1);
    EXPECT_EQ(step(), b);
    EXPECT_EQ(step(), c);
    EXPECT_EQ(form4().ProgressBar1->Value(), 3);
    EXPECT_TRUE(app.boxes->shown.isEmpty());

    EXPECT_EQ(step(), "-");
    expectEndMessageOnce();
    EXPECT_TRUE(atMessage.fullViewOpen);
    EXPECT_EQ(atMessage.caption, QString());
    EXPECT_EQ(atMessage.progress, 3);  // the increase beyond the maximum was refused
    EXPECT_FALSE(atMessage.timerOn);
    EXPECT_EQ(form4().ProgressBar1->Value(), 0);
    EXPECT_FALSE(form4().Timer1->Enabled());
    EXPECT_EQ(form1().Tag, QString());
    EXPECT_TRUE(form1().isVisible());
    EXPECT_EQ(app.ctx->SlideIndex, 4);
    EXPECT_EQ(app.beeper->count, 0);
}

TEST_F(RunningSlideshow, AnEmptyListEndsAtTheFirstStep) {
    watchEndMessage();
    form4().Command2_Click();
    EXPECT_EQ(form4().ProgressBar1->Max(), 0);
    EXPECT_EQ(step(), "-");
    expectEndMessageOnce();
    EXPECT_TRUE(atMessage.fullViewOpen);
    EXPECT_EQ(atMessage.progress, 0);
    EXPECT_EQ(form1().Tag, QString());
    EXPECT_EQ(app.beeper->count, 0);
}

TEST_F(RunningSlideshow, AnEmptyEntryEndsTheShowThere) {
    setEntries({a, "", b});
    watchEndMessage();
    form4().Command2_Click();
    EXPECT_EQ(step(), a);
    EXPECT_EQ(step(), "-");
    expectEndMessageOnce();
    EXPECT_EQ(atMessage.progress, 2);
    EXPECT_EQ(form4().ProgressBar1->Value(), 0);
    EXPECT_EQ(app.ctx->SlideIndex, 2);
}

TEST_F(RunningSlideshow, ABrokenEntryBeepsAtItsStepAndTheShowGoesOn) {
    const QString broken = file("kaputt.jpg", "no picture");
    setEntries({a, broken, c});
    form4().Command2_Click();
    EXPECT_EQ(step(), a);
    EXPECT_EQ(step(), broken);
    EXPECT_EQ(app.beeper->count, 1);
    EXPECT_TRUE(form3()->Image1->picture().isEmpty());
    EXPECT_EQ(step(), c);
    EXPECT_EQ(app.beeper->count, 1);
}

// An entry whose bytes are Latin-1 shows the file those bytes name, not the UTF-8 named one of
// the same letters beside it.
TEST_F(RunningSlideshow, AnEntryOfLatin1BytesShowsItsPicture) {
    picture("latin1.jpg", {60, 40}, Qt::blue);
    picture("äöü.jpg", {60, 40}, Qt::red);
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    ASSERT_EQ(::rename(folder + "latin1.jpg", folder + "\xe4\xf6\xfc.jpg"), 0);
    const QString entry = file_names::fromLocalBytes(folder + "\xe4\xf6\xfc.jpg");
    setEntries({entry});
    form4().Command2_Click();
    EXPECT_EQ(step(), entry);
    ASSERT_NE(form3(), nullptr);
    EXPECT_EQ(form3()->Image1->picture().path, entry);
    const QImage& shown = form3()->Image1->picture().pixels;
    ASSERT_FALSE(shown.isNull());
    const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    EXPECT_GT(centre.blue(), 200);
    EXPECT_LT(centre.red(), 50);
    EXPECT_EQ(app.beeper->count, 0);
}

TEST_F(RunningSlideshow, StopHaltsAndStartBeginsAgainAtTheFirstEntryKeepingProgress) {
    setEntries({a, b, c});
    form4().Command2_Click();
    step();
    step();
    form4().Command3_Click();
    EXPECT_FALSE(form4().Timer1->Enabled());
    ASSERT_NE(form3(), nullptr);
    EXPECT_EQ(form3()->Caption(), b);
    EXPECT_EQ(app.ctx->SlideIndex, 2);
    EXPECT_EQ(form4().ProgressBar1->Value(), 2);

    form4().Command2_Click();
    EXPECT_EQ(form4().ProgressBar1->Value(), 2);
    EXPECT_EQ(step(), a);
    EXPECT_EQ(form4().ProgressBar1->Value(), 3);
    EXPECT_EQ(step(), b);
    EXPECT_EQ(form4().ProgressBar1->Value(), 3);  // full before the last picture
    EXPECT_EQ(step(), c);
    step();
    EXPECT_EQ(form4().ProgressBar1->Value(), 0);
}

TEST_F(RunningSlideshow, ListeLeerenDuringTheShowEndsItAtTheNextStep) {
    setEntries({a, b, c});
    form4().Command2_Click();
    step();
    form4().Command6_Click();
    EXPECT_EQ(step(), "-");
    EXPECT_EQ(app.boxes->shown.size(), 1);
}

TEST_F(RunningSlideshow, ClosingTheFullViewByHandDoesNotStopTheShow) {
    setEntries({a, b, c});
    form4().Command2_Click();
    step();
    form3()->close();
    EXPECT_TRUE(form1().isVisible());
    EXPECT_EQ(step(), b);
}

TEST_F(RunningSlideshow, ASliderClickBeforeAnyStartStartsTheStepsAtSlideIndex) {
    // A fresh window keeps the SlideIndex an earlier show left; its timer is on with interval 0.
    form4().close();
    app.ctx->SlideIndex = 1;
    form1().Command4_Click();
    setEntries({a, b, c});
    form4().Slider1->setValue(1000);
    form4().Slider1_Click();
    EXPECT_EQ(form4().Timer1->Interval(), 1000);
    EXPECT_TRUE(form4().Timer1->Enabled());
    EXPECT_EQ(form4().ProgressBar1->Max(), 100);

    // The real timer makes the step; Stop is clicked as soon as it is done, before another
    // can come however long the step took.
    int steps = 0;
    QObject::connect(form4().Timer1, &TimerControl::Timer, &form4(), [&] {
        if (++steps == 1) form4().Command3_Click();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps > 0; }, 10000));
    EXPECT_FALSE(form4().Timer1->Enabled());
    ASSERT_NE(form3(), nullptr);
    EXPECT_EQ(form3()->Caption(), b);
    EXPECT_EQ(form4().ProgressBar1->Value(), 1);
    EXPECT_EQ(app.ctx->SlideIndex, 2);
}

TEST_F(RunningSlideshow, ASliderClickAfterStopOnlySetsTheInterval) {
    setEntries({a});
    form4().Command2_Click();
    form4().Command3_Click();
    form4().Slider1->setValue(5000);
    form4().Slider1_Click();
    EXPECT_EQ(form4().Timer1->Interval(), 5000);
    EXPECT_FALSE(form4().Timer1->Enabled());
}

TEST_F(RunningSlideshow, ClosingTheSlideshowWindowStopsTheStepsAndLeavesTheViewOpen) {
    setEntries({a, b, c});
    form4().Slider1->setValue(1000);
    // Closed as soon as the first step is done, before another can come.
    bool stepped = false;
    QObject::connect(form4().Timer1, &TimerControl::Timer, &form4(), [&] {
        if (!stepped) form4().close();
        stepped = true;
    });
    form4().Command2_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stepped; }, 10000));
    EXPECT_FALSE(windows().isLoaded(Form4::kName));

    QTest::qWait(2500);  // two more intervals would have made two more steps
    ASSERT_NE(form3(), nullptr);
    EXPECT_EQ(form3()->Caption(), a);
    EXPECT_EQ(app.ctx->SlideIndex, 1);
}

TEST_F(RunningSlideshow, TheNextPictureIsDecodedAheadAndAChangedFileIsNoticed) {
    setEntries({a, b, c});
    form4().Command2_Click();
    const int before = picture_cache::hits();
    EXPECT_EQ(step(), a);
    EXPECT_EQ(picture_cache::hits(), before + 1);  // Start decoded the first entry ahead
    EXPECT_EQ(step(), b);
    EXPECT_EQ(picture_cache::hits(), before + 2);

    // The entry after b is c: change c on disk before its step.
    QThreadPool::globalInstance()->waitForDone();  // the prefetch of c, started by b's step
    const QString changed = picture("c.jpg", {40, 80}, Qt::yellow);
    ASSERT_EQ(changed, c);
    QFile(c).setFileTime(QDateTime::currentDateTime().addSecs(5),
                         QFileDevice::FileModificationTime);
    EXPECT_EQ(step(), c);
    EXPECT_EQ(picture_cache::hits(), before + 2);
    EXPECT_EQ(form3()->Image1->picture().size, QSize(40, 80));
    const QImage& pixels = form3()->Image1->picture().pixels;
    const QColor centre = pixels.pixelColor(pixels.width() / 2, pixels.height() / 2);
    EXPECT_GT(centre.red(), 230);
    EXPECT_GT(centre.green(), 230);
    EXPECT_LT(centre.blue(), 30);  // yellow
}

TEST_F(RunningSlideshow, F11KeepsTheFollowingPicturesFullscreenUntilF11EscOrTheEnd) {
    setEntries({a, b, c});
    form4().Command2_Click();
    // Keys go to the full view as the window in front, where the main window's own F11 does not
    // take them.
    const auto press = [this](Qt::Key key) {
        QApplication::setActiveWindow(form3());
        QTest::keyClick(form3(), key);
    };
    const auto fullscreen = [this] { return form3() && form3()->isFullScreenView(); };

    step();
    EXPECT_FALSE(fullscreen()) << "a full view opens in its window";
    press(Qt::Key_F11);
    for (const QString& next : {b, c}) {
        ASSERT_EQ(step(), next);
        EXPECT_TRUE(fullscreen()) << "the next view comes up fullscreen";
        EXPECT_EQ(form3()->geometry(), form3()->screen()->geometry());
        EXPECT_TRUE(form3()->Image1->geometry().contains(QRect(QPoint(), form3()->size())));
    }
    press(Qt::Key_Escape);
    form4().Command2_Click();  // again from the first
    EXPECT_EQ(step(), a);
    EXPECT_FALSE(fullscreen()) << "Esc ended it";
    press(Qt::Key_F11);
    press(Qt::Key_F11);
    EXPECT_EQ(step(), b);
    EXPECT_FALSE(fullscreen()) << "F11 again ended it";

    press(Qt::Key_F11);
    form4().Command3_Click();  // "stop"
    form4().Command2_Click();
    EXPECT_EQ(step(), a);
    EXPECT_FALSE(fullscreen()) << "the show's stop ended it";
    EXPECT_FALSE(app.ctx->slideshowFullScreen);
}

}  // namespace
}  // namespace quorvane
