#include "pictures/core/backend.h"

#include <QMimeDatabase>

namespace quorvane::pictures {

QStringList Backend::fileMasks() const {
    QStringList masks;
    const QMimeDatabase db;
    for (const QByteArray& type : mimeTypes())
        for (const QString& mask : db.mimeTypeForName(QString::fromLatin1(type)).globPatterns())
            if (!masks.contains(mask.toLower())) masks << mask.toLower();
    return masks;
}

}  // namespace quorvane::pictures
