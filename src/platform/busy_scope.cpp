/*
 * Each scope filters the application's events: eventFilter() stores copies of user input in held_,
 * and the destructor posts them back. While the handler works, breathe() runs the event loop now
 * and then; waitFor() runs it until the job's thread is done or the wait is cancelled. The nesting
 * depth, the deferred steps and the innermost wait are static, shared by all scopes without a
 * lock, and belong to the GUI thread.
 */
#include "platform/busy_scope.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QTimer>
#include <atomic>
#include <exception>
#include <thread>
#include <utility>

namespace quorvane {

namespace {

bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu:
        case QEvent::Close:  // a window's close box
            return true;
        default:
            return false;
    }
}

// What a job left behind: set by its thread, read on the GUI thread once `done` is set.
struct JobState {
    std::atomic<bool> done{false};
    std::exception_ptr error;
};

}  // namespace

BusyScope::BusyScope() {
    started_.start();
    qApp->installEventFilter(this);
    ++depth_;
}

BusyScope::~BusyScope() {
    --depth_;
    qApp->removeEventFilter(this);
    if (cursorShown_) QApplication::restoreOverrideCursor();
    // Posted, so they arrive after the handler that owns this scope has ended.
    for (Held& held : held_)
        if (held.receiver) QCoreApplication::postEvent(held.receiver, held.event.release());
    if (depth_ > 0) return;
    for (Deferred& deferred : std::exchange(deferred_, {}))
        if (deferred.context)
            QMetaObject::invokeMethod(deferred.context, std::move(deferred.step),
                                      Qt::QueuedConnection);
}

void BusyScope::afterwards(QObject* context, std::function<void()> step) {
    deferred_.push_back({context, std::move(step)});
}

void BusyScope::showBusyCursor() {
    if (cursorShown_) return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    cursorShown_ = true;
}

void BusyScope::breathe() {
    // After a round that ended at 40 ms, a call at 50 ms returns and one at 55 ms lets events
    // through. lastRound_ is read after the round, so time spent on events does not count as work.
    if (started_.elapsed() - lastRound_ < kSliceMs) return;
    if (started_.elapsed() >= kBusyCursorMs) showBusyCursor();
    QCoreApplication::processEvents();
    lastRound_ = started_.elapsed();
}

bool BusyScope::waitFor(std::function<void()> job) {
    // Owned by the thread and this call together, so that a job whose wait was abandoned can still
    // store its outcome.
    auto state = std::make_shared<JobState>();
    std::thread([state, job = std::move(job)] {
        try {
            job();
        } catch (...) {
            state->error = std::current_exception();
        }
        // Set after error, so that whoever reads done as true also sees the stored exception.
        state->done = true;
        // Wakes the waiting loop; the application outlives any wait.
        QMetaObject::invokeMethod(
            qApp, [] {}, Qt::QueuedConnection);
    }).detach();

    QTimer cursorTimer;  // wakes the loop when the busy cursor is due
    cursorTimer.setSingleShot(true);
    cursorTimer.setTimerType(Qt::PreciseTimer);
    connect(&cursorTimer, &QTimer::timeout, this, [this] { showBusyCursor(); });
    cursorTimer.start(qMax<qint64>(0, kBusyCursorMs - started_.elapsed()));

    waiting_ = true;
    cancelled_ = false;
    BusyScope* const outerWait = std::exchange(innermostWait_, this);
    // The wake-up is queued after done is set: a job that ends between this test and the blocking
    // call still leaves an event that ends the block.
    while (!state->done && !cancelled_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    innermostWait_ = outerWait;
    waiting_ = false;
    if (cancelled_) return false;
    if (state->error) std::rethrow_exception(state->error);
    return true;
}

void BusyScope::giveWay() {
    if (innermostWait_) innermostWait_->cancelled_ = true;
}

bool BusyScope::eventFilter(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        event->ignore();  // nothing is dropped while busy
        return true;
    }
    // Qt hands input to the QWindow before the widgets inside it, so holding it there keeps one
    // copy of each event and no widget acts on it.
    if (!isUserInput(type) || !receiver->isWindowType()) return false;
    if (type == QEvent::KeyPress && waiting_ &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        started_.elapsed() >= kCancelAfterMs) {
        cancelled_ = true;
        return true;
    }
    // The event lives only as long as this delivery, hence the clone.
    held_.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
    return true;
}

}  // namespace quorvane
