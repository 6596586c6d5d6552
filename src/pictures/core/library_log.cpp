/*
 * Passes library messages to one log category, returning before any conversion or formatting while
 * its info level is off; the printf-style overload formats the text and hands it to the plain one.
 */
#include "pictures/core/library_log.h"

#include <QString>
#include <cstdio>

namespace quorvane::pictures {

Q_LOGGING_CATEGORY(libraryLog, "quorvane.library", QtCriticalMsg)

void logLibrary(const char* library, const char* message) {
    if (!libraryLog().isInfoEnabled() || !message) return;
    const QString text = QString::fromUtf8(message).trimmed();
    if (!text.isEmpty()) qCInfo(libraryLog, "%s: %s", library, qPrintable(text));
}

void logLibrary(const char* library, const char* format, va_list arguments) {
    if (!libraryLog().isInfoEnabled() || !format) return;
    // Longer messages are cut to 1023 bytes.
    char message[1024];
    std::vsnprintf(message, sizeof message, format, arguments);
    logLibrary(library, message);
}

}  // namespace quorvane::pictures
