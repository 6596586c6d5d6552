#include "pictures/core/interruption.h"

#include <utility>

namespace quorvane::pictures {

namespace {

// Asking may cost a system call (a worker polls its channel), so it is asked once in this many
// rows: a row takes microseconds, and an interruption still comes within a millisecond or two.
constexpr int kRowsPerQuestion = 16;

thread_local InterruptionScope* innermost = nullptr;
thread_local int rowsUntilQuestion = 0;

}  // namespace

InterruptionScope::InterruptionScope(std::function<bool()> wanted)
    : wanted_(std::move(wanted)), outer_(std::exchange(innermost, this)) {
    rowsUntilQuestion = 0;
}

InterruptionScope::~InterruptionScope() { innermost = outer_; }

void checkInterruption() {
    if (!innermost || --rowsUntilQuestion > 0) return;
    rowsUntilQuestion = kRowsPerQuestion;
    if (innermost->wanted_()) throw Interrupted{};
}

}  // namespace quorvane::pictures
