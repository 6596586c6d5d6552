#pragma once
// A decode that a newer request made useless ends between two rows instead of running to its
// end. The streamed backends call checkInterruption() for each row they decode; it throws
// Interrupted once the question installed for this thread by an InterruptionScope says so.
// Interrupted is no error of the picture: nothing that catches VbError or std::exception takes
// it, so it reaches the one who asked for the decode.

#include <functional>

namespace quorvane::pictures {

struct Interrupted {};

// Throws Interrupted when the innermost scope of this thread wants the decode to end; cheap
// when no scope is open.
void checkInterruption();

class InterruptionScope {
public:
    // `wanted` is asked every few rows, on this thread, while the scope lasts.
    explicit InterruptionScope(std::function<bool()> wanted);
    ~InterruptionScope();
    InterruptionScope(const InterruptionScope&) = delete;
    InterruptionScope& operator=(const InterruptionScope&) = delete;

private:
    friend void checkInterruption();
    std::function<bool()> wanted_;
    InterruptionScope* outer_;
};

}  // namespace quorvane::pictures
