/*
 * Alternates between testing the condition and short rounds of event processing.
 */
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace quorvane::testing {

bool waitUntil(const std::function<bool()>& condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked again, since the last round may have met it just as time ran out.
    return condition();
}

}  // namespace quorvane::testing
