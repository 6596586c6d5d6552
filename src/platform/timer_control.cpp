#include "platform/timer_control.h"

#include "platform/busy_scope.h"
#include "platform/errors.h"

namespace quorvane {

TimerControl::TimerControl(QObject* parent) : QObject(parent) {
    clock_.start();
    shot_.setSingleShot(true);
    shot_.setTimerType(Qt::PreciseTimer);
    connect(&shot_, &QTimer::timeout, this, &TimerControl::fire);
}

void TimerControl::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    restart();
    emit changed();
}

void TimerControl::setInterval(qint32 milliseconds) {
    if (milliseconds < 0) raise(err::kInvalidPropertyValue, "Invalid property value");
    interval_ = milliseconds;
    restart();
    emit changed();
}

qint64 TimerControl::nextDeadline(qint64 previous, qint32 interval, qint64 now) {
    qint64 next = previous + interval;
    // Deadlines already passed are dropped; the next one keeps the rhythm of the earlier ones.
    if (next < now) next += (now - next + interval - 1) / interval * interval;
    return next;
}

void TimerControl::restart() {
    shot_.stop();
    if (!enabled_ || interval_ <= 0) return;
    deadline_ = clock_.elapsed() + interval_;
    shot_.start(interval_);
}

void TimerControl::fire() {
    if (!enabled_ || interval_ <= 0) return;
    // Arm the next step before this one runs: its handler may switch the timer off or change
    // the interval, which re-arms it.
    const qint64 now = clock_.elapsed();
    deadline_ = nextDeadline(deadline_, interval_, now);
    shot_.start(int(deadline_ - now));
    if (!BusyScope::active()) {
        emit Timer();
        return;
    }
    // A handler waits: the step comes once it is done, once however many fell due meanwhile.
    if (stepHeld_) return;
    stepHeld_ = true;
    BusyScope::afterwards(this, [this] {
        stepHeld_ = false;
        if (enabled_ && interval_ > 0) emit Timer();
    });
}

}  // namespace quorvane
