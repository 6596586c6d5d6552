#pragma once
// Application information, fixed when the program is built.

#include <QString>

namespace quorvane::app_info {

inline const QString kTitle = QStringLiteral("Quorvane");
constexpr int kMajor = 1;
constexpr int kMinor = 1;
constexpr int kRevision = 0;

inline QString versionText() {
    return QStringLiteral("Version %1.%2.%3").arg(kMajor).arg(kMinor).arg(kRevision);
}

}  // namespace quorvane::app_info
