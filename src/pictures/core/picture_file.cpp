#include "pictures/core/picture_file.h"

#include <QFileInfo>

#include "pictures/core/limits.h"
#include "platform/errors.h"
#include "platform/file_names.h"

namespace quorvane::picture_file {

void open(QFile& file, const QString& path) {
    // The program's own resources (":/...") are Qt's to find; a file on disk is named by the
    // bytes of its path, which QFile would lose for a name that is not UTF-8.
    if (path.startsWith(QLatin1Char(':'))) {
        const QFileInfo info(path);
        if (!info.exists()) raise(err::kFileNotFound, "File not found: " + path);
        if (!info.isFile() || !file.open(QIODevice::ReadOnly)) refuse(path);
        return;
    }
    if (!file_names::fileExists(path)) raise(err::kFileNotFound, "File not found: " + path);
    if (!file_names::isRegularFile(path) || !file_names::openForReading(file, path)) refuse(path);
}

void refuse(const QString& path) { raise(err::kInvalidPicture, "Invalid picture: " + path); }

bool plausible(QSize size, bool streamed) {
    return !size.isEmpty() && size.width() <= limits::kMaxSide &&
           size.height() <= limits::kMaxSide &&
           (streamed || qint64(size.width()) * size.height() <= limits::kMaxPixels);
}

}  // namespace quorvane::picture_file
