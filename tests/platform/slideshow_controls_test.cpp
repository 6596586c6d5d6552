// The control adapters the slideshow relies on: the list read past its end, the timer that is
// quiet at interval 0 and keeps its rhythm, the progress bar that refuses values above its
// maximum, and the slider's click event.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "platform/errors.h"
#include "platform/list_box.h"
#include "platform/progress_bar.h"
#include "platform/slider.h"
#include "platform/timer_control.h"

namespace quorvane {
namespace {

// Runs the statement and gives the number of the VbError it raised, or 0 if it raised none. Any
// other exception passes through and fails the test.
int errorNumber(const std::function<void()>& statement) {
    try {
        statement();
    } catch (const VbError& error) {
        return error.number();
    }
    return 0;
}

TEST(ListBox, GivesTheEmptyTextAtAndBeyondItsCountAndKeepsTheOrderOfAdding) {
    QWidget window;
    ListBox list(&window);
    // The empty entry is a real one: it counts towards the 4 and keeps its place at index 2.
    for (const char* entry : {"c.jpg", "a.jpg", "", "b.jpg"}) list.AddItem(entry);
    EXPECT_EQ(list.ListCount(), 4);
    EXPECT_EQ(list.List(0), "c.jpg");
    EXPECT_EQ(list.List(2), "");
    EXPECT_EQ(list.List(3), "b.jpg");
    // Empty because the index equals the count, not because of an entry. Code that reads until the
    // first empty text therefore ends here, or earlier at an empty entry.
    EXPECT_EQ(list.List(4), "");
    EXPECT_EQ(list.List(32767), "");
    // Only the upper end is lenient; a negative index is an error.
    EXPECT_EQ(errorNumber([&] { list.List(-1); }), err::kInvalidPropertyArrayIndex);
    list.Clear();
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(list.List(0), "");
}

TEST(TimerControl, NextDeadlineKeepsTheRhythmAndDropsPassedDeadlines) {
    struct Case {
        const char* what;
        qint64 previous;
        qint32 interval;
        qint64 now;
        qint64 expected;
    } cases[] = {
        {"a step that ran on time", 1000, 1000, 1000, 2000},
        {"a step that took most of its interval", 1000, 1000, 1900, 2000},
        {"the next deadline is due right now", 1000, 1000, 2000, 2000},
        {"one deadline passed while busy", 1000, 1000, 2500, 3000},
        {"several deadlines passed", 1000, 1000, 5001, 6000},
    };
    // Deadlines lie at previous plus whole intervals, at least one, and the first that is not
    // before now is taken. From 1000 in steps of 1000, now 1900 gives 2000, now 2000 still gives
    // 2000, and now 5001 skips to 6000.
    for (const Case& c : cases)
        EXPECT_EQ(TimerControl::nextDeadline(c.previous, c.interval, c.now), c.expected) << c.what;
}

TEST(TimerControl, OnWithIntervalZeroRaisesNothingUntilItGetsAnInterval) {
    QObject owner;
    TimerControl timer(&owner);
    QSignalSpy steps(&timer, &TimerControl::Timer);
    timer.setEnabled(true);
    // Interval 0 means no steps at all, unlike a QTimer, which would fire as fast as the event
    // loop allows.
    timer.setInterval(0);
    QTest::qWait(150);
    EXPECT_EQ(steps.count(), 0);

    // The timer is already enabled, so the interval alone must set it going.
    timer.setInterval(20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return steps.count() >= 3; }, 5000));
    EXPECT_EQ(errorNumber([&] { timer.setInterval(-1); }), err::kInvalidPropertyValue);
    // The refused -1 leaves the earlier interval in place.
    EXPECT_EQ(timer.Interval(), 20);
}

TEST(TimerControl, OffRaisesNothingAndAStepMaySwitchItOff) {
    QObject owner;
    TimerControl timer(&owner);
    QSignalSpy steps(&timer, &TimerControl::Timer);
    // The opposite case to the test above: an interval is set, but the timer has not been enabled.
    timer.setInterval(20);
    QTest::qWait(100);
    EXPECT_EQ(steps.count(), 0);

    QObject::connect(&timer, &TimerControl::Timer, [&] { timer.setEnabled(false); });
    timer.setEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return steps.count() >= 1; }, 5000));
    // Time for about five more steps at 20 ms, none of which may come once the handler has
    // switched the timer off.
    QTest::qWait(100);
    EXPECT_EQ(steps.count(), 1);
}

TEST(ProgressBarControl, RefusesValuesOutsideItsRangeAndKeepsTheValue) {
    QWidget window;
    ProgressBarControl bar(&window);
    EXPECT_EQ(bar.Max(), 100);
    bar.setMax(3);
    // The maximum itself is still a valid value; the first one refused is 4.
    bar.setValue(3);
    EXPECT_EQ(errorNumber([&] { bar.setValue(4); }), err::kInvalidPropertyValue);
    EXPECT_EQ(bar.Value(), 3);
    EXPECT_EQ(errorNumber([&] { bar.setValue(-1); }), err::kInvalidPropertyValue);
    EXPECT_EQ(bar.Value(), 3);
}

TEST(ProgressBarControl, AcceptsAMaximumOfZeroWithoutBusyAnimation) {
    QWidget window;
    ProgressBarControl bar(&window);
    bar.setMax(0);
    EXPECT_EQ(bar.Max(), 0);
    EXPECT_EQ(bar.Value(), 0);
    // With a maximum of 0 the only value left is 0.
    EXPECT_EQ(errorNumber([&] { bar.setValue(1); }), err::kInvalidPropertyValue);
    // Qt animates a bar whose range is empty; this one is drawn as an empty bar instead.
    const QProgressBar& drawn = bar;
    // Max() reports 0 while the drawn range has room in it, so the control's own maximum and the
    // one Qt draws with have to be kept apart.
    EXPECT_LT(drawn.minimum(), drawn.maximum());
    EXPECT_EQ(drawn.value(), drawn.minimum());
}

TEST(ProgressBarControl, AMaximumBelowTheValueLowersTheValue) {
    QWidget window;
    ProgressBarControl bar(&window);
    bar.setValue(7);
    bar.setMax(5);
    EXPECT_EQ(bar.Value(), 5);
    // Raising the maximum again does not bring back the 7; the lowered value has replaced it.
    bar.setMax(10);
    EXPECT_EQ(bar.Value(), 5);
}

class SliderClick : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(300, 60);
        // The window owns the slider and deletes it, so the plain pointer is not freed here.
        slider = new SliderControl(&window);
        slider->setGeometry(10, 10, 200, 20);
        slider->setRange(1000, 10000);
        slider->setValue(2000);
        slider->setPageStep(1000);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Created last, so that nothing from the setup above is counted.
        clicks = std::make_unique<QSignalSpy>(slider, &SliderControl::Click);
    }
    QWidget window;
    SliderControl* slider = nullptr;
    std::unique_ptr<QSignalSpy> clicks;
};

TEST_F(SliderClick, ComesFromAMouseClick) {
    // Near the right end of a slider 200 pixels wide, well past the handle at 2000, so the click
    // has to raise the value.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(190, 10));
    EXPECT_EQ(clicks->count(), 1);
    EXPECT_GT(slider->Value(), 2000);
}

TEST_F(SliderClick, ComesOnceAtTheEndOfADrag) {
    // Estimates where the handle is: 200 * 1000 / 9000 gives 22, and 3 more pixels land on it, at
    // x = 25. A press beside the handle would not start a drag.
    const QPoint handle =
        slider->rect().topLeft() + QPoint(int(200.0 * (2000 - 1000) / 9000) + 3, 10);
    QTest::mousePress(slider, Qt::LeftButton, {}, handle);
    QTest::mouseMove(slider, handle + QPoint(40, 0));
    QTest::mouseMove(slider, handle + QPoint(80, 0));
    // Moving with the button down is not a click yet, however far the handle has gone.
    EXPECT_EQ(clicks->count(), 0);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, handle + QPoint(80, 0));
    EXPECT_EQ(clicks->count(), 1);
}

TEST_F(SliderClick, ComesFromKeysThatChangeTheValueOnly) {
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_EQ(slider->Value(), 1000);
    EXPECT_EQ(clicks->count(), 1);
    QTest::keyClick(slider, Qt::Key_Home);  // already at the minimum: nothing changed
    EXPECT_EQ(clicks->count(), 1);
    slider->setValue(5000);  // set by the program
    EXPECT_EQ(clicks->count(), 1);
}

}  // namespace
}  // namespace quorvane
