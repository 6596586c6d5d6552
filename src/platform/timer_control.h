#pragma once
// Timer control: on or off, and an interval in milliseconds. While it is on and its interval is
// above 0 it raises Timer once per interval; with the interval 0 it raises nothing, even when on
// (a bare QTimer with 0 would fire continuously).
//
// Steps are due at fixed deadlines counted from the moment the timer was (re)started, not from
// the end of the previous step, so the time a step's own work takes does not push the later
// steps back. Deadlines that have passed while the program was busy are dropped, not made up in
// a burst. Switching the timer on, or setting the interval while it is on, starts counting
// afresh from that moment. A step that falls due while a handler waits (a picture decoding) comes
// once that handler is done, so steps never overlap another handler.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace quorvane {

class TimerControl : public QObject {
    Q_OBJECT
public:
    explicit TimerControl(QObject* parent);

    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    qint32 Interval() const { return interval_; }
    // A negative interval is refused (380).
    void setInterval(qint32 milliseconds);

    // The deadline of the step after the one that was due at `previous`, all in milliseconds of
    // one monotonic clock: one interval later, or the first later multiple of the interval that
    // has not passed at `now`.
    static qint64 nextDeadline(qint64 previous, qint32 interval, qint64 now);

signals:
    void Timer();
    // Switched on or off, or given an interval.
    void changed();

private:
    void restart();
    void fire();

    bool enabled_ = false;
    qint32 interval_ = 0;
    qint64 deadline_ = 0;  // when the coming step is due, on clock_
    QElapsedTimer clock_;
    QTimer shot_;            // single shot, precise, armed for the coming deadline
    bool stepHeld_ = false;  // a step fell due while a handler waited, and comes after it
};

}  // namespace quorvane
