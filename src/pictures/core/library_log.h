#pragma once
// What the decoding libraries say about a file (their warnings, the reasons they refuse it) goes
// to one log category, "quorvane.library", never straight to the terminal. It is off unless
// QT_LOGGING_RULES turns it on ("quorvane.library.info=true"); then the decoding worker writes
// it to its standard error, for whoever looks into why a file is refused.

#include <QLoggingCategory>
#include <cstdarg>

namespace quorvane::pictures {

Q_DECLARE_LOGGING_CATEGORY(libraryLog)

// Logs one message of `library`, trimmed; nothing for a null or empty message.
void logLibrary(const char* library, const char* message);

// The same for a printf-style message, as libtiff hands its messages over.
void logLibrary(const char* library, const char* format, va_list arguments);

}  // namespace quorvane::pictures
