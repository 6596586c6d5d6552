#pragma once
// Application information, fixed when the program is built.

#include <QString>

#include "platform/app_version.h"  // kMajor, kMinor, kRevision: generated from the project's version

namespace quorvane::app_info {

inline const QString kTitle = QStringLiteral("Quorvane");

// "1.1.0": major, minor and revision in plain decimal.
inline QString versionNumber() {
    return QStringLiteral("%1.%2.%3").arg(kMajor).arg(kMinor).arg(kRevision);
}

inline QString versionText() { return QStringLiteral("Version ") + versionNumber(); }

}  // namespace quorvane::app_info
