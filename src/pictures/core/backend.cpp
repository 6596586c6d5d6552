/*
 * Collects a backend's file masks from the MIME database and picks the backend for an open file,
 * testing its first bytes before asking claims(), which may read much further.
 */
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

const Backend* backendFor(QIODevice& device) {
    if (!device.seek(0)) return nullptr;
    const QByteArray head = device.read(64);
    for (const Backend* backend : backends()) {
        // An earlier candidate's claims() may have moved the device.
        if (!device.seek(0)) return nullptr;
        if (backend->recognises(head) && backend->claims(device)) {
            device.seek(0);
            return backend;
        }
    }
    device.seek(0);
    return nullptr;
}

}  // namespace quorvane::pictures
