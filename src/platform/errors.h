#pragma once
// Error numbers and the three error patterns that every handler names at its first line.
//
// A failing statement throws VbError with its number. A handler then says how it treats failures:
//   ErrorsIgnored     - a failing statement is skipped and the next one runs;
//   errorsEndHandler  - the first failure leaves the handler, after the given reaction;
//   noErrorHandling   - no failure is expected; one that happens anyway reaches the event loop,
//                       which reports it on stderr and keeps the program running.

#include <QString>
#include <exception>
#include <utility>

namespace quorvane {

namespace err {
constexpr int kInvalidArgument = 5;  // invalid procedure call or argument
constexpr int kOverflow = 6;
constexpr int kSubscriptOutOfRange = 9;
constexpr int kFileNotFound = 53;
constexpr int kFileAccess = 75;  // path or file access error
constexpr int kInvalidFileFormat = 321;
constexpr int kInvalidPropertyValue = 380;
constexpr int kInvalidPropertyArrayIndex = 381;
constexpr int kInvalidPicture = 481;
constexpr int kDialogBufferTooSmall = 20476;
constexpr int kDialogCancelled = 32755;
}  // namespace err

class VbError : public std::exception {
public:
    explicit VbError(int number, QString description = {})
        : number_(number), description_(std::move(description)), what_(description_.toUtf8()) {}
    int number() const noexcept { return number_; }
    const QString& description() const noexcept { return description_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    int number_;
    QString description_;
    QByteArray what_;
};

[[noreturn]] inline void raise(int number, const QString& description = {}) {
    throw VbError(number, description);
}

// Errors ignored: each statement is run through the object; a failing one is skipped.
// test() evaluates a condition; a condition that fails counts as true, so what it guards runs.
class ErrorsIgnored {
public:
    template <class Statement>
    void operator()(Statement&& statement) noexcept {
        try {
            std::forward<Statement>(statement)();
        } catch (const VbError&) {
        }
    }
    template <class Condition>
    bool test(Condition&& condition) noexcept {
        try {
            return std::forward<Condition>(condition)();
        } catch (const VbError&) {
            return true;
        }
    }
};

// Errors end the handler: runs body until its first failure, then onError(error).
template <class Body, class OnError>
void errorsEndHandler(Body&& body, OnError&& onError) {
    try {
        std::forward<Body>(body)();
    } catch (const VbError& error) {
        std::forward<OnError>(onError)(error);
    }
}

// No error handling: the body is run as it is; see the note at the top.
template <class Body>
void noErrorHandling(Body&& body) {
    std::forward<Body>(body)();
}

}  // namespace quorvane

namespace quorvane {

// Reports a failure that reached the event loop (a handler with no error handling failed).
void reportUnhandled(const VbError& error);

// Wraps an event handler for a Qt connection: no exception may cross Qt's event dispatch.
template <class Handler>
auto guarded(Handler handler) {
    return [handler](auto&&...) {
        try {
            handler();
        } catch (const VbError& error) {
            reportUnhandled(error);
        }
    };
}

}  // namespace quorvane
