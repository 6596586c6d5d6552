// The scope a handler keeps while it waits: paint and timer events go through, mouse and key input
// waits until the scope ends and then arrives in its order, a timer's step that falls due comes
// once afterwards, Esc abandons only a wait older than half a second, and drops are refused.
#include "platform/busy_scope.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/errors.h"
#include "platform/timer_control.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

// A window that notes what reaches it.
class Recorder : public QWidget {
public:
    // Waits until the window is exposed, because a hidden window gets no paint events and press()
    // and key() need the native window handle that showing creates.
    Recorder() {
        resize(200, 100);
        setAcceptDrops(true);
        show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
    }
    int paints = 0;
    // One entry per event in order of arrival, so a single list comparison checks both
    // completeness and order.
    QStringList input;
    bool dropped = false;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
    void mousePressEvent(QMouseEvent*) override { input << "press"; }
    void mouseReleaseEvent(QMouseEvent*) override { input << "release"; }
    void keyPressEvent(QKeyEvent* event) override { input << event->text(); }
    // Accepts whatever is dragged in, so a refusal seen in a test cannot come from the widget
    // itself.
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent*) override { dropped = true; }
};

// Sends input as the window system does: to the window, which hands it to the widget.
void press(QWidget& widget, QPointF at) {
    // The widget is a top-level window, so the same point serves as widget and window position.
    QMouseEvent down(QEvent::MouseButtonPress, at, at, widget.mapToGlobal(at), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    // No button is left in the held state, since the left one has just gone up.
    QMouseEvent up(QEvent::MouseButtonRelease, at, at, widget.mapToGlobal(at), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget.windowHandle(), &down);
    QCoreApplication::sendEvent(widget.windowHandle(), &up);
}
void key(QWidget& widget, Qt::Key key, const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget.windowHandle(), &event);
}

// Runs on one timeline: input is sent at 50 ms, a look at the state follows at 400 ms, and the job
// ends at 600 ms. The job sleeps on its own thread while this one keeps handling events, otherwise
// neither the timer nor the single shots could run.
TEST(BusyScope, AWaitLetsPaintsAndTimersThroughAndHoldsInputBackUntilItEnds) {
    Recorder window;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    QStringList inputDuringWait;
    bool cursorDuringWait = false;
    {
        BusyScope busy;
        // Forgets the paints from showing the window, so that only those during the wait count.
        window.paints = 0;
        QTimer::singleShot(50, [&] {
            window.update();
            press(window, {10, 10});
            key(window, Qt::Key_A, "a");
            press(window, {20, 20});
        });
        // 400 ms lies after the 0.3 s at which the busy cursor is due and before the job's end at
        // 600 ms.
        QTimer::singleShot(400, [&] {
            inputDuringWait = window.input;
            cursorDuringWait = QApplication::overrideCursor() != nullptr;
        });
        EXPECT_TRUE(busy.waitFor([] { std::this_thread::sleep_for(600ms); }));
        EXPECT_GE(window.paints, 1) << "no paint while waiting";
        // A 20 ms timer could tick about 30 times in 600 ms; asking for 10 leaves room for a slow
        // machine.
        EXPECT_GE(ticks, 10) << "the timer stood still while waiting";
    }
    EXPECT_TRUE(inputDuringWait.isEmpty()) << inputDuringWait.join(' ').toStdString();
    EXPECT_TRUE(cursorDuringWait) << "no busy cursor after 0.3 s";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The held input is checked only after the event loop has had a turn to deliver it.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.input, (QStringList{"press", "release", "a", "press", "release"}));
}

TEST(BusyScope, AShortWaitShowsNoBusyCursorAndRethrowsWhatTheJobThrew) {
    BusyScope busy;
    bool cursor = false;
    QTimer::singleShot(0, [&] { cursor = QApplication::overrideCursor() != nullptr; });
    try {
        // The error is raised inside the job and has to come out of waitFor with its number
        // intact.
        busy.waitFor([] { raise(err::kInvalidPicture, "kein Bild"); });
        ADD_FAILURE() << "nothing thrown";
    } catch (const VbError& error) {
        EXPECT_EQ(error.number(), err::kInvalidPicture);
    }
    EXPECT_FALSE(cursor);
}

TEST(BusyScope, EscAbandonsAWaitOnlyOnceItIsHalfASecondOld) {
    Recorder window;
    // The job writes this from its own thread and still holds the reference after the wait is
    // abandoned, so the test must not return before it turns true.
    std::atomic<bool> jobEnded = false;
    auto slowJob = [&jobEnded] {
        std::this_thread::sleep_for(3000ms);
        jobEnded = true;
    };
    {
        BusyScope busy;
        QTimer::singleShot(100, [&] { key(window, Qt::Key_Escape); });  // too early: held
        QTimer::singleShot(700, [&] { key(window, Qt::Key_Escape); });
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(busy.waitFor(slowJob));
        // The early Esc would have ended the wait near 100 ms; 650 allows for the clock starting
        // just after the 700 ms timer was set.
        EXPECT_GE(clock.elapsed(), 650);
        EXPECT_LT(clock.elapsed(), 2500) << "Esc did not end the wait";
    }
    // Abandoning ends only the wait: the job is still asleep even after the scope has closed.
    EXPECT_FALSE(jobEnded);
    while (!jobEnded) std::this_thread::sleep_for(10ms);  // the job ends unobserved
}

TEST(BusyScope, ATimersStepThatFallsDueWhileWaitingComesOnceAfterwards) {
    TimerControl timer(nullptr);
    int steps = 0;
    bool stepWhileWaiting = false;
    bool waiting = false;
    QObject::connect(&timer, &TimerControl::Timer, [&] {
        ++steps;
        // Stays true once set, so a single step during the wait is remembered.
        stepWhileWaiting = stepWhileWaiting || waiting;
    });
    timer.setInterval(100);
    timer.setEnabled(true);
    {
        BusyScope busy;
        waiting = true;
        // With an interval of 100 ms, steps fall due at 100, 200, 300 and 400 ms.
        busy.waitFor([] { std::this_thread::sleep_for(420ms); });  // four steps fall due
        waiting = false;
    }
    // Leaving the scope runs no step by itself; the one owed comes with the next turn of the event
    // loop.
    EXPECT_EQ(steps, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(steps, 1) << "the steps due while waiting came more than once, or not at all";
    EXPECT_FALSE(stepWhileWaiting);
    QTest::qWait(300);
    // The one late step plus at least two more in 300 ms at 100 ms each.
    EXPECT_GE(steps, 3) << "the rhythm did not go on";
}

// No waitFor is called here: the scope's mere existence refuses drops.
TEST(BusyScope, NothingIsDroppedWhileBusy) {
    Recorder window;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/bild.jpg")});
    BusyScope busy;
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.windowHandle(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // Sent although the enter was refused, to show that the drop is held off on its own account
    // too.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.windowHandle(), &drop);
    EXPECT_FALSE(window.dropped);
}

}  // namespace
}  // namespace quorvane
