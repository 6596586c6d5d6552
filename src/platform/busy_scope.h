#pragma once
// Keeps the windows answering while a handler works or waits on the GUI thread: they go on
// painting and the timers run, while mouse, key and wheel input is held back and delivered in
// its order once the scope ends, so no other handler starts in between. Drops are refused
// meanwhile. After 0.3 s the busy cursor shows, as Qt programs show that they are busy.
//
// Scopes nest: input held by an inner scope is held again by the outer one when it is handed on.
// A timer's step that falls due in a scope runs once the outermost scope has ended.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QEvent;

namespace quorvane {

class BusyScope : public QObject {
    Q_OBJECT
public:
    static constexpr int kSliceMs = 15;         // work between two rounds of events
    static constexpr int kBusyCursorMs = 300;   // waiting before the busy cursor shows
    static constexpr int kCancelAfterMs = 500;  // Esc abandons a wait only after this long

    BusyScope();
    ~BusyScope() override;
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

    // Lets the events that are due through, once per slice of work; cheap otherwise.
    void breathe();

    // Runs job on a thread of its own and waits for it while events are let through. Returns
    // false when Esc, pressed once the scope is kCancelAfterMs old, abandoned the wait; the job
    // then runs to its end unobserved, so it must own what it uses. Rethrows what job threw.
    bool waitFor(std::function<void()> job);

    // Whether a scope is open. What would start another handler then (a timer's step) asks
    // for it to run afterwards: `step` runs once, after the outermost scope has ended, unless
    // `context` is gone by then.
    static bool active() { return depth_ > 0; }
    static void afterwards(QObject* context, std::function<void()> step);

    // Ends the innermost wait at once, as Esc does: its waitFor returns false. For what runs
    // meanwhile (a window shortcut) and asks for something newer than what is awaited.
    static void giveWay();

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    void showBusyCursor();

    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    QElapsedTimer started_;
    qint64 lastRound_ = 0;
    bool cursorShown_ = false;
    bool waiting_ = false;
    bool cancelled_ = false;
    std::vector<Held> held_;

    static inline int depth_ = 0;
    struct Deferred {
        QPointer<QObject> context;
        std::function<void()> step;
    };
    static inline std::vector<Deferred> deferred_;
    static inline BusyScope* innermostWait_ = nullptr;
};

}  // namespace quorvane
