#pragma once
// Waiting in tests for what the event loop brings about. Qt Test's QTRY_ macros return from the
// function on a time-out without GoogleTest seeing a failure, so the tests wait with this and
// assert on its answer.

#include <functional>

namespace quorvane::testing {

// Runs events until condition holds, for at most ms; whether it came to hold.
bool waitUntil(const std::function<bool()>& condition, int ms);

}  // namespace quorvane::testing
